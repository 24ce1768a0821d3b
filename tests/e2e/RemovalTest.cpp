// The removal run through the real program, answered from outside as a user would.
#include "Driver.h"
#include "support/Fixture.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace driver;

namespace {

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        root = fixture::FreshFolderOfThisTest();
        fixture::Installation made = fixture::InstallProduct(root);
        program = made.program;
        programs = made.programs;
        group = made.group;
        std::string exe = fixture::QuotedFullPath(ProgramPath());
        entry.emplace(fixture::AppsEntry::OfMachine(KEY_WOW64_32KEY, "TorvelPruefung Torvel 98",
                                                    exe, exe + " /S"));
    }
    void TearDown() override { fixture::RemoveTree(root); }

    // Presses "JA", reads the dialog the program then shows and answers it with "OK".
    std::optional<fixture::DialogSeen> PressJaAndAnswer(Program& p, HWND form) {
        Click(form, kJa.x, kJa.y);
        HWND dialog = nullptr;
        std::optional<fixture::DialogSeen> seen;
        WaitFor([&] {
            return (seen = fixture::FindDialog(GetProcessId(p.Process()), &dialog)).has_value();
        });
        if (seen) {
            EXPECT_TRUE(fixture::PressOk(dialog)) << "not closed by its OK: " << seen->text;
            // Gone, not only hidden: its loop has ended, and what follows it in the program runs
            // before anything posted from now on.
            EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); })) << seen->text;
        }
        return seen;
    }

    fixture::Registry registry;
    std::string root, program, programs, group;
    // The product's entry in Apps & features, naming the program the test runs.
    std::optional<fixture::AppsEntry> entry;
};

TEST_F(Run, RemovesTheDemoInstallationAndEnds) {
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    auto seen = PressJaAndAnswer(p, form);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->className, "TMessageForm");
    EXPECT_EQ(seen->caption, "Uninstallp");
    EXPECT_EQ(seen->text, "Torvel 98 wurde erfolgreich deinstalliert!");
    EXPECT_EQ(p.WaitForExit(), 0u) << "no further message";
    EXPECT_FALSE(fixture::Exists(program));
    EXPECT_FALSE(fixture::Exists(group));
    EXPECT_TRUE(fixture::Exists(programs));
    EXPECT_TRUE(fixture::Registry::ProductKeyExists());
    EXPECT_FALSE(entry->Exists()) << "the entry in Apps & features goes with the product";
}

TEST_F(Run, MissingGroupFolderEndsInTheErrorBoxWithTheWindowOpen) {
    fixture::RemoveTree(group);
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    auto seen = PressJaAndAnswer(p, form);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->className, "#32770");
    EXPECT_EQ(seen->caption, "Uninstallp");
    EXPECT_EQ(seen->text, "Datei nicht gefunden.");
    ASSERT_TRUE(InputHandled(p, form)) << "the window stays open";
    EXPECT_TRUE(Restore(form));
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_TRUE(IsWindowEnabled(form));
    HWND bar = FindWindowExA(form, nullptr, "msctls_progress32", nullptr);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 5);
    EXPECT_FALSE(fixture::Exists(program));
    Click(form, kNein.x, kNein.y);
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_TRUE(entry->Exists()) << "no success, the entry stays";
}

// Automation tools post their clicks: one that reaches "JA" while a message of the run is shown
// starts no second run inside the first.
TEST_F(Run, AClickPostedWhileAMessageIsShownStartsNoSecondRun) {
    const DWORD number = 42;
    fixture::Registry::SetProgramValue(REG_DWORD, &number, sizeof number);
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    auto seen =
        PressJaAndAnswerAll(p, form, [&](const std::string&) { Click(form, kJa.x, kJa.y); });
    EXPECT_EQ(seen, (std::vector<std::string>{"Registry Fehler! 092",
                                              "Verzeichnis konnte nicht gelöscht werden! 095",
                                              "Torvel 98 wurde erfolgreich deinstalliert!"}));
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_FALSE(fixture::Exists(group));
}

// A folder inside Windows is never the product's. The test makes one of its own there, so that a
// guard that let it through would empty nothing but that.
TEST_F(Run, AFolderInsideWindowsAsProgramFolderIsNotEmptied) {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string refused =
        std::string(windows) + "\\TorvelPruefung-" + std::to_string(GetCurrentProcessId());
    fixture::MakeFolder(refused);
    fixture::MakeFile(refused + "\\torvel-sentinel.txt");
    fixture::Registry::SetProgramPath(refused);
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    EXPECT_EQ(PressJaAndAnswerAll(p, form),
              (std::vector<std::string>{"Verzeichnis konnte nicht gelöscht werden! 095",
                                        "Torvel 98 wurde erfolgreich deinstalliert!"}));
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_TRUE(fixture::Exists(refused + "\\torvel-sentinel.txt"));
    fixture::RemoveTree(refused);
    EXPECT_TRUE(entry->Exists()) << "the product's folder is not removed: its entry stays";
}

// A standard user may not open the product's key: the run says why in the error box, deletes
// nothing and leaves the window open.
TEST_F(Run, WithoutTheRightsToTheProductKeyNothingIsDeleted) {
    fixture::Registry::DenyProductKey();
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    auto seen = PressJaAndAnswer(p, form);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->className, "#32770");
    EXPECT_EQ(seen->text, "Für die Deinstallation werden Administratorrechte benötigt.");
    ASSERT_TRUE(InputHandled(p, form)) << "the window stays open";
    EXPECT_TRUE(Restore(form));
    EXPECT_EQ(fixture::Entries(program),
              (std::vector<std::string>{"Beispiel.tv8", "Liesmich.txt", "Torvel98.exe"}));
    EXPECT_EQ(fixture::Entries(group).size(), 2u);
    Click(form, kNein.x, kNein.y);
    EXPECT_EQ(p.WaitForExit(), 0u);
}

// Screen readers and automation tools press "OK" with a click message sent from their own
// process (as PressOk does); each dialog must end on it and the run go on without any input.
TEST_F(Run, EveryMessageIsAnsweredByASentClickAlone) {
    const DWORD number = 42;
    fixture::Registry::SetProgramValue(REG_DWORD, &number, sizeof number);
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    EXPECT_EQ(PressJaAndAnswerAll(p, form),
              (std::vector<std::string>{"Registry Fehler! 092",
                                        "Verzeichnis konnte nicht gelöscht werden! 095",
                                        "Torvel 98 wurde erfolgreich deinstalliert!"}));
    EXPECT_EQ(p.WaitForExit(), 0u);
}

TEST_F(Run, NeinTouchesNothing) {
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    Click(form, kNein.x, kNein.y);
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_EQ(fixture::Entries(program),
              (std::vector<std::string>{"Beispiel.tv8", "Liesmich.txt", "Torvel98.exe"}));
    EXPECT_EQ(fixture::Entries(group).size(), 2u);
    EXPECT_TRUE(fixture::Registry::ProductKeyExists());
    EXPECT_TRUE(entry->Exists());
}

} // namespace
