// The arguments of the program's command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// The arguments after the program's name, split by the rules of the C run-time: blanks and tabs
// separate; quotes group and may stand inside an argument ("/LOG="C:\a b.log"" is one); 2n
// backslashes before a quote give n and the quote groups, 2n+1 give n and a literal quote.
std::vector<std::wstring> CommandLineArguments(std::wstring_view line);

// The program that a command line starts, as Windows finds it: after any blanks, the text between
// the quotes when it starts with one (to the end when the quote is not closed); otherwise the
// text up to the first blank after a name ending in ".exe", or up to the first blank when no
// name does ("C:\Program Files\A\b.exe /S" gives "C:\Program Files\A\b.exe").
std::wstring ProgramOfCommandLine(std::wstring_view line);

} // namespace vcl
