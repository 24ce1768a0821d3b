// The application title, the error box's full stop, the input/output errors as the error box
// shows them and the application's start.
#include "support/Fixture.h"
#include "uninstall/Uninstall.h"
#include "vcl/Application.h"

#include <gtest/gtest.h>

#include <functional>

// Checks texts the user gets to see, from plain string rules up to real error boxes. Two tables of
// input and expected text drive the title and full stop rules. The error box cases prepare folders
// and registry values, click through a real form and compare the box that a DialogAnswerer saw.
// The last test makes the application's start fail by refusing its window. Both kinds of box test
// touch state shared by the process, the UninstallF pointer or the application object, and put it
// back before the next test.
struct TextCase {
    const char* input;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase; without it a failure would show the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class Title : public ::testing::TestWithParam<TextCase> {};

TEST_P(Title, FollowsTheFileName) {
    EXPECT_EQ(vcl::TitleFromExeName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Title,
    ::testing::Values(
        TextCase{"C:\\Programme\\UninstallP.exe", "Uninstallp"}, TextCase{"C:\\SETUP.EXE", "Setup"},
        TextCase{"C:\\setup.exe", "setup"}, TextCase{"C:\\a.b\\My.Tool.exe", "My"},
        TextCase{"D:NOEXT", "Noext"}, TextCase{"C:\\x\\.hidden", ""}, TextCase{"Z", "Z"},
        // OEM 0x8E/0x99 are Ä/Ö; in code page 1252 they become 0xC4/0xD6, lower-cased 0xF6.
        TextCase{"C:\\\x8E\x99L.EXE", "\xC4\xF6l"}));

class FullStop : public ::testing::TestWithParam<TextCase> {};

TEST_P(FullStop, IsAddedAfterACharacterThatSortsAfterIt) {
    EXPECT_EQ(vcl::WithFullStop(GetParam().input), GetParam().expected);
}

// The last character decides, by its code against that of the full stop, 0x2E: a slash (0x2F) gets
// one, a hyphen (0x2D), a closing bracket or a blank does not. The row ending in 0xDF needs an
// unsigned comparison, as a signed char would be negative. Empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Rule, FullStop,
    ::testing::Values(TextCase{"Datei nicht gefunden", "Datei nicht gefunden."},
                      TextCase{"I/O-Fehler 145", "I/O-Fehler 145."},
                      TextCase{"Lesen nach Dateiende (EOF)", "Lesen nach Dateiende (EOF)"},
                      TextCase{"Schon da.", "Schon da."}, TextCase{"Blank ", "Blank "},
                      TextCase{"Stra\xDF", "Stra\xDF."}, TextCase{"a/", "a/."},
                      TextCase{"a-", "a-"}, TextCase{"", ""}));

// The input/output errors that end a run, as the error box shows them to the user: the group
// pass breaks off when its folder cannot be removed.
struct ErrorBoxCase {
    // Also becomes part of the test's name and of its folder's, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    // Lays out the Programs folder (given) as the case needs; returns the value for "Programs".
    std::function<std::string(const std::string& programs)> prepare;
    const char* shown;
};

void PrintTo(const ErrorBoxCase& c, std::ostream* os) {
    *os << c.name;
}

class InOutErrorBox : public ::testing::TestWithParam<ErrorBoxCase> {};

TEST_P(InOutErrorBox, ShowsTheGermanTextOfTheError) {
    fixture::Registry registry;
    std::string root = fixture::FreshFolder(std::string("ErrorBox-") + GetParam().name);
    std::string program = root + "\\Programm", programs = root + "\\Programs";
    fixture::MakeFolder(program);
    fixture::MakeFile(program + "\\Torvel98.exe");
    fixture::MakeFolder(programs);
    fixture::Registry::SetProgramPath(program);
    // The case's preparation runs here, after the Programs folder exists and before the form is
    // made.
    fixture::Registry::SetPrograms(GetParam().prepare(programs));
    {
        fixture::DialogAnswerer dialogs{[](const std::string& what) { ADD_FAILURE() << what; }};
        TUninstallF form;
        // Points at a local object, so it is cleared again before the form goes out of scope.
        UninstallF = &form;
        form.Show(SW_SHOWNOACTIVATE);
        RECT ja = form.BJA->BoundsRect();
        LPARAM middle = MAKELPARAM((ja.left + ja.right) / 2, (ja.top + ja.bottom) / 2);
        // The click goes to the form's window at the middle of BJA. SendMessage returns only when
        // the message is handled, so the run and its box are over before Seen() is asked.
        SendMessageA(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
        SendMessageA(form.Handle(), WM_LBUTTONUP, 0, middle);
        UninstallF = nullptr;
        auto seen = dialogs.Seen();
        ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(dialogs.Texts());
        EXPECT_EQ(seen[0].className, "#32770") << "the error box";
        EXPECT_EQ(seen[0].text, GetParam().shown);
    }
    // Windows does not remove a folder that is a process's current directory, so the test steps
    // out of the tree first.
    SetCurrentDirectoryA("C:\\");
    fixture::RemoveTree(root);
}

INSTANTIATE_TEST_SUITE_P(
    Run, InOutErrorBox,
    ::testing::Values(ErrorBoxCase{"GroupMissing",
                                   [](const std::string& programs) { return programs; },
                                   "Datei nicht gefunden."},
                      ErrorBoxCase{"GroupWithASubfolder",
                                   [](const std::string& programs) {
                                       // The inner folder keeps the group folder from being empty,
                                       // and a folder that is not empty cannot be removed.
                                       fixture::MakeFolder(programs + "\\Torvel 98");
                                       fixture::MakeFolder(programs + "\\Torvel 98\\Extras");
                                       return programs;
                                   },
                                   "I/O-Fehler 145."},
                      ErrorBoxCase{"ProgramsFolderMissing",
                                   [](const std::string& programs) { return programs + "\\fehlt"; },
                                   "Ungültiger Dateiname."}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Refuses the creation of windows of one class in this thread while it lives.
class WindowsRefused {
public:
    // The name is kept as a pointer and must outlive this object. There is one slot per thread, so
    // two of these must not overlap: the end of one would clear the other's name.
    explicit WindowsRefused(const char* className)
        : hook_(SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId())) {
        refused = className;
    }
    ~WindowsRefused() {
        UnhookWindowsHookEx(hook_);
        refused = nullptr;
    }
    WindowsRefused(const WindowsRefused&) = delete;
    WindowsRefused& operator=(const WindowsRefused&) = delete;

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && refused) {
            // The class may be an atom instead of a string, which must be ruled out before the
            // comparison reads it. A nonzero return makes the window's creation fail.
            const char* name = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs->lpszClass;
            if (!IS_INTRESOURCE(name) && !lstrcmpiA(name, refused)) return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Static because the hook procedure receives no object, and per thread like the hook itself.
    static inline thread_local const char* refused = nullptr;
    HHOOK hook_;
};

} // namespace

// The other tests of the process expect a working application object: it is made again however
// the test ends, a failed assertion included.
class ApplicationMadeAgain {
public:
    ApplicationMadeAgain() = default;
    ~ApplicationMadeAgain() {
        // An exception leaving a destructor would end the whole test program, so it is reported as
        // a failure instead.
        try {
            vcl::Application().Initialize();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the application could not be made again: " << error.what();
        }
    }
    ApplicationMadeAgain(const ApplicationMadeAgain&) = delete;
    ApplicationMadeAgain& operator=(const ApplicationMadeAgain&) = delete;
};

TEST(Application, WithoutItsWindowStartUpFailsWithAnErrorBoxOfItsOwn) {
    // Declared first and so destroyed last, when windows of the class can be created again.
    ApplicationMadeAgain madeAgain;
    fixture::DialogAnswerer dialogs{[](const std::string& what) { ADD_FAILURE() << what; }};
    {
        WindowsRefused refused("TApplication");
        try {
            vcl::Application().Initialize();
            ADD_FAILURE() << "no error without the application's window";
        } catch (const std::exception& error) {
            // Still under the refusal: the error box has another class, #32770, and so can appear.
            vcl::Application().HandleException(error);
        }
    }
    auto seen = dialogs.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].className, "#32770");
    EXPECT_EQ(seen[0].text, "Fenster TApplication nicht erzeugt.");
    EXPECT_EQ(seen[0].caption, vcl::Application().Title());
}
