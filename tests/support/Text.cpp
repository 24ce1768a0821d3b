/*
 * Brings text into a form that tests can compare: lowered by Windows, cut into lines, or read from
 * UTF-8 and narrowed by way of UTF-16.
 */
#include "Text.h"

#include "Fixture.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>

namespace fixture {

std::string Lower(std::string text) {
    CharLowerBuffA(text.data(), DWORD(text.size()));
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // For a line of nothing but CRs the search gives npos, and npos + 1 wraps to 0, so the line
    // comes out empty.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
    return lines;
}

std::string ReadLog(const std::string& path) {
    std::string utf8 = FileContent(path);
    if (utf8.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()),
                                     nullptr, 0);
    EXPECT_GT(length, 0) << path << " is not UTF-8";
    // UTF-16 never takes more units than UTF-8 takes bytes, so the byte count is room enough.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(),
                                           int(wide.size()))));
    return vcl::Narrow(wide);
}

} // namespace fixture
