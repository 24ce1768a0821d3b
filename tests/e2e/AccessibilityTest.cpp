// The confirmation window as a screen reader finds it: through Active Accessibility, from
// another process.
#include "Driver.h"
#include "support/Msaa.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace driver;

namespace {

// The program started and its window's client object read from this process.
class Accessibility : public ::testing::Test {
protected:
    // The tier is checked before the program starts, so a skipped test leaves no process behind. A
    // skip or a failed assertion here also keeps the test body from running, so the tests may use
    // form and client unchecked.
    void SetUp() override {
        if (OnTheEmulated32BitTier()) GTEST_SKIP() << kNotOnTheEmulatedTier;
        form = program.emplace().Form();
        ASSERT_TRUE(form);
        client = fixture::ClientObject(form);
        ASSERT_TRUE(client);
    }

    // Members are destroyed in reverse order: client is released first, then the program is ended,
    // and com goes last.
    fixture::ComThread com;
    std::optional<Program> program;
    HWND form = nullptr;
    vcl::ComPtr<IAccessible> client;
};

} // namespace

TEST_F(Accessibility, AnotherProcessReadsTheWindowsControls) {
    long count = 0;
    ASSERT_EQ(client->get_accChildCount(&count), S_OK);
    // This must stop the test on a mismatch, since count also bounds the fixed array of five
    // below.
    ASSERT_EQ(count, 5) << "the windowless controls; the hidden windows are not made yet";
    VARIANT children[5];
    long obtained = 0;
    ASSERT_EQ(AccessibleChildren(client.get(), 0, count, children, &obtained), S_OK);
    ASSERT_EQ(obtained, count);
    const std::pair<const char*, long> expected[] = {
        {"Torvel 98 - Deinstallationsprogramm", ROLE_SYSTEM_STATICTEXT},
        {"Sind Sie sicher, daß Sie Torvel 98 mit all seinen Komponenten", ROLE_SYSTEM_STATICTEXT},
        {"deinstallieren möchten?", ROLE_SYSTEM_STATICTEXT},
        {"JA", ROLE_SYSTEM_PUSHBUTTON},
        {"NEIN", ROLE_SYSTEM_PUSHBUTTON},
    };
    for (long i = 0; i < count; ++i) {
        // VT_I4 means a child without an object of its own: it is asked about through the window's
        // client object, by its id.
        ASSERT_EQ(children[i].vt, VT_I4);
        long id = children[i].lVal;
        EXPECT_EQ(fixture::Name(client.get(), id), expected[i].first);
        EXPECT_EQ(fixture::LongOf(&IAccessible::get_accRole, client.get(), id), expected[i].second)
            << expected[i].first;
    }
    BSTR action = nullptr;
    client->get_accDefaultAction(fixture::ChildId(4), &action);
    EXPECT_EQ(fixture::TakeAnsi(action), "Drücken");
    EXPECT_EQ(fixture::Name(client.get(), CHILDID_SELF), "Uninstall Torvel 98.2");
}

// Child 5 is "NEIN", the last entry of the list above. A program that fails to end gives an empty
// optional, which is unequal to 0 and fails as well.
TEST_F(Accessibility, NeinsDefaultActionEndsTheProgram) {
    EXPECT_EQ(client->accDoDefaultAction(fixture::ChildId(5)), S_OK);
    EXPECT_EQ(program->WaitForExit(), 0u);
}
