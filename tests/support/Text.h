// Text as the tests compare it: in lower case, line by line, and the program's log, which it
// writes in UTF-8, in the code page of the texts the tests hold.
#pragma once

#include <string>
#include <vector>

namespace fixture {

// The text in lower case, as Windows lowers the code page's letters (paths compare so).
std::string Lower(std::string text);
// The lines of a text, each without the CR of a CRLF end.
std::vector<std::string> Lines(const std::string& text);
// The log at the path in the code page of the "A" functions; empty when the file is missing or
// empty. A file that is not UTF-8 fails the running test.
std::string ReadLog(const std::string& path);

} // namespace fixture
