// Text that the program writes for others to read.
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

namespace {

// Compares PrintableLine's result with the exact line expected for each row, both for characters
// that must turn into codes and for those that must pass unchanged.
TEST(PrintableLine, WritesControlCharactersAndLineSeparatorsAsTheirCodes) {
    struct Case {
        std::wstring text, line;
    };
    // Neighbours mark the edges of the ranges: U+200A and U+2010 stay, U+200B and U+200F become
    // codes. The row with an embedded null states its length, 3, because the literal would
    // otherwise end at the null.
    const Case cases[] = {
        {L"C:\\Program Files\\Torvel 98\\Torvel98.exe",
         L"C:\\Program Files\\Torvel 98\\Torvel98.exe"},
        {L"Größe ß €", L"Größe ß €"},
        {L"a\r\nExitcode 0", L"a<U+000D><U+000A>Exitcode 0"},
        {L"\x1b[2J\t\x7f", L"<U+001B>[2J<U+0009><U+007F>"},
        {L"\x85\x9b\x2028\x2029", L"<U+0085><U+009B><U+2028><U+2029>"},
        {std::wstring(L"a\0b", 3), L"a<U+0000>b"},
        {L"Torvel\x202Eknl.exe", L"Torvel<U+202E>knl.exe"},
        {L"\x200A\x200B\x200F\x2010", L"\x200A<U+200B><U+200F>\x2010"},
        {L"\x2029\x202A\x202E\x202F", L"<U+2029><U+202A><U+202E>\x202F"},
        {L"\x2065\x2066\x2069\x206A", L"\x2065<U+2066><U+2069>\x206A"},
        {L"\xFEFE\xFEFF", L"\xFEFE<U+FEFF>"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vcl::PrintableLine(c.text), c.line) << vcl::WideToUtf8(c.line);
}

} // namespace
