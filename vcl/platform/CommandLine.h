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

} // namespace vcl
