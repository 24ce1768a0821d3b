// Every string the JSON list writes is valid JSON, whatever a name holds, and a script can tell a
// name that is no valid UTF-16 and read it exactly.
#include "vcl/platform/Json.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(Json, EveryNameIsAValidStringThatReadsBackAsItsName) {
    struct Case {
        const char* what;
        std::wstring name;
        // What a parser reads back; whether the name was valid UTF-16.
        std::wstring read;
        bool valid;
    };
    const Case cases[] = {
        {"quotes and backslashes", L"C:\\Torvel 98\\\"Zitat\".txt", L"C:\\Torvel 98\\\"Zitat\".txt",
         true},
        {"control characters", L"a\r\nb\x1b[2J\x7f", L"a\r\nb\x1b[2J\x7f", true},
        {"direction and format controls", L"\u202Eknl\u2066\u200B\uFEFF",
         L"\u202Eknl\u2066\u200B\uFEFF", true},
        {"outside the basic plane", L"Lachen \U0001F600", L"Lachen \U0001F600", true},
        {"umlauts", L"Gr\u00fc\u00dfe", L"Gr\u00fc\u00dfe", true},
        {"an unpaired high surrogate", std::wstring(L"Halb ") + wchar_t(0xD800) + L".lnk",
         L"Halb \uFFFD.lnk", false},
        {"an unpaired low surrogate at the end", std::wstring(L"Ende") + wchar_t(0xDC01),
         L"Ende\uFFFD", false},
        {"two high surrogates", std::wstring(1, wchar_t(0xD83D)) + wchar_t(0xD83D), L"\uFFFD\uFFFD",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool valid = !c.valid;
        std::string json = vcl::JsonString(c.name, &valid);
        EXPECT_EQ(valid, c.valid);
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(json)) << json;
        EXPECT_EQ(parsed.get<std::string>(), vcl::WideToUtf8(c.read));
        for (unsigned char byte : json)
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "raw control byte in " << json;
        // The name itself, four hexadecimal digits a code unit.
        std::string hex = vcl::CodeUnitsHex(c.name);
        ASSERT_EQ(hex.size(), 4 * c.name.size());
        std::wstring back;
        for (size_t i = 0; i < hex.size(); i += 4)
            back += wchar_t(std::stoul(hex.substr(i, 4), nullptr, 16));
        EXPECT_EQ(back, c.name);
    }
}

} // namespace
