// TRegistry against the real registry: what ReadString makes of each kind of stored value.
#include "vcl/platform/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kKey = "Software\\TorvelTests";

class Registry : public ::testing::Test {
protected:
    // Clears what an aborted run may have left, since a test here relies on the key being absent.
    // The result is ignored: a missing key is the usual case.
    void SetUp() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    // Writes exactly the bytes given and adds no NUL, so a test can store unterminated strings.
    // Each call replaces the value "V".
    void Store(DWORD type, const std::string& bytes) {
        HKEY raw = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &raw, nullptr),
                  ERROR_SUCCESS);
        vcl::UniqueKey key(raw);
        RegSetValueExA(key.get(), "V", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       DWORD(bytes.size()));
    }
    // An error that ReadString raises passes through to the caller. The false keeps OpenKey from
    // creating the key.
    std::string Read() {
        vcl::TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        EXPECT_TRUE(registry.OpenKey(kKey, false));
        return registry.ReadString("V");
    }
};

TEST_F(Registry, ReadsStringsUpToTheirFirstNul) {
    // The lengths 13 and 11 count the NULs, which a plain literal would end at. Empty REG_BINARY
    // data reads as "", while the next test shows that filled data raises.
    const struct {
        DWORD type;
        std::string stored, read;
    } cases[] = {
        {REG_SZ, std::string("C:\\Torvel 98\0", 13), "C:\\Torvel 98"},
        {REG_SZ, "C:\\ohne NUL", "C:\\ohne NUL"},
        {REG_SZ, std::string("vorne\0hinten\0", 13), "vorne"},
        {REG_EXPAND_SZ, std::string("%WINDIR%\\x\0", 11), "%WINDIR%\\x"},
        {REG_SZ, std::string(1, '\0'), ""},
        {REG_SZ, "", ""},
        {REG_BINARY, "", ""},
        {REG_SZ, std::string(100000, 'x'), std::string(100000, 'x')},
    };
    for (const auto& c : cases) {
        Store(c.type, c.stored);
        // Cut to 20 characters to keep the message short for the row of 100000.
        EXPECT_EQ(Read(), c.read) << c.stored.substr(0, 20);
    }
}

TEST_F(Registry, RaisesForAValueThatIsNoString) {
    for (DWORD type : {REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_QWORD}) {
        // The bytes would pass as text, so only the stored type can make the read fail.
        Store(type, "12345678");
        try {
            Read();
            ADD_FAILURE() << "no error for type " << type;
        } catch (const vcl::ERegistryException& error) {
            EXPECT_STREQ(error.what(), "Ungültiger Datentyp für 'V'");
        }
    }
}

TEST_F(Registry, MissingKeysAndValuesReadAsEmpty) {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(registry.ReadString("V"), "") << "no key open";
    EXPECT_FALSE(registry.OpenKey(kKey, false));
    EXPECT_TRUE(registry.OpenKey(kKey, true)) << "created";
    EXPECT_EQ(registry.ReadString("V"), "") << "no such value";
    // Closing and opening again without creating shows that the key made above lasts.
    registry.CloseKey();
    EXPECT_TRUE(registry.OpenKey(kKey, false));
}

} // namespace
