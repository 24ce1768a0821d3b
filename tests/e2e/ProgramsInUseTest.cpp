// Torvel 98 still open while it is removed: a stand-in for its program runs from the program
// folder and holds its document, and the real uninstaller is driven from outside.
#include "Driver.h"
#include "support/Environment.h"
#include "support/Fixture.h"
#include "support/Msaa.h"
#include "support/Text.h"
#include "vcl/platform/AccessList.h"
#include "vcl/platform/Handles.h"

#include <gtest/gtest.h>

#include <restartmanager.h>

#include <algorithm>

using namespace driver;

namespace {

constexpr DWORD kSuccess = 0, kRestartNeeded = 3010, kFailed = 1603;
const std::string kSuccessMessage = "Torvel 98 wurde erfolgreich deinstalliert!";
const std::string kStandInTitle = "Beispiel.tv8 - Torvel 98";
// The start of the folder's name to which a run moves a running program's file for the next
// restart.
constexpr const char* kRestartFolder = "\\Torvel98-Neustart-";

std::string StandInPath() {
    return BesideTheTests("standin.exe");
}

// Whether the process shows a top-level window with that title: another stand-in may show the
// same one.
bool ShowsWindow(DWORD processId, const std::string& title) {
    for (HWND wnd = nullptr; (wnd = FindWindowExA(nullptr, wnd, nullptr, title.c_str()));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner == processId) return true;
    }
    return false;
}

// The stand-in started from a copy named like the product's program, with its document held
// open, once its window shows.
class StandIn {
public:
    StandIn(const std::string& exe, const std::string& document, bool ignoreClose,
            const std::string& workingDirectory, const std::string& switches = {}) {
        std::string commandLine = "\"" + exe + "\" \"" + document + "\"" +
                                  (ignoreClose ? " /ignore-close" : "") + switches;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        // On a heavily loaded machine the start of a copy just made can fail: a start that fails
        // is tried again a little later, and the error is told.
        bool started = false;
        DWORD error = 0;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                     nullptr, workingDirectory.c_str(), &startup, &info);
            if (!started) {
                error = GetLastError();
                Sleep(200);
            }
        }
        if (!started) {
            ADD_FAILURE() << "stand-in not started (error " << error << "): " << commandLine;
            return;
        }
        CloseHandle(info.hThread);
        process_.reset(info.hProcess);
        std::string title = document.substr(document.find_last_of('\\') + 1) + " - Torvel 98";
        EXPECT_TRUE(WaitFor([&] { return ShowsWindow(info.dwProcessId, title); }))
            << "the stand-in shows no window";
    }
    // A stand-in that the run left running is ended here, after the test has looked at it.
    ~StandIn() {
        if (Running()) TerminateProcess(process_.get(), 99);
        if (process_) WaitForSingleObject(process_.get(), 5000);
    }
    bool Running() const {
        return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
    }
    DWORD Id() const { return GetProcessId(process_.get()); }
    // Its exit code once it has ended by itself: 0 when its window was closed.
    std::optional<DWORD> ExitCode(int milliseconds = 10000) const {
        if (!WaitFor([&] { return !Running(); }, milliseconds)) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    // The user closes it himself.
    void CloseItsWindow() const {
        PostMessageA(FindWindowA(nullptr, kStandInTitle.c_str()), WM_CLOSE, 0, 0);
    }

private:
    vcl::UniqueKernelObject process_;
};

// As in Program Files: a file in use in a profile is never marked for the restart where it lies,
// and the temporary folder lies in the running account's profile.
std::string FreshFolderOutsideProfilesOfThisTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return fixture::FreshFolderOutsideProfiles(name);
}

class StillOpen : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshRoot();
        program = root + "\\Torvel 98";
        programs = root + "\\Programs";
        group = programs + "\\Torvel 98";
        for (const auto& folder : {program, programs, group})
            fixture::MakeFolder(folder);
        ASSERT_TRUE(CopyFileA(StandInPath().c_str(), (program + "\\Torvel98.exe").c_str(), FALSE));
        fixture::MakeFile(program + "\\Beispiel.tv8");
        fixture::MakeFile(program + "\\Liesmich.txt");
        fixture::MakeFile(group + "\\Torvel 98.lnk");
        fixture::Registry::SetProgramPath(program);
        fixture::Registry::SetPrograms(programs);
    }
    void TearDown() override { fixture::RemoveTree(root); }

    virtual std::string FreshRoot() { return fixture::FreshFolderOfThisTest(); }

    std::unique_ptr<StandIn> StartProduct(bool ignoreClose = false,
                                          const std::string& switches = {}) {
        return std::make_unique<StandIn>(program + "\\Torvel98.exe", program + "\\Beispiel.tv8",
                                         ignoreClose, root, switches);
    }

    // The dialog that the window run shows next, read while it waits for its answer.
    std::optional<fixture::DialogSeen> NextDialog(Program& p, HWND& dialog, int milliseconds) {
        std::optional<fixture::DialogSeen> seen;
        WaitFor(
            [&] {
                return (seen = fixture::FindDialog(GetProcessId(p.Process()), &dialog)).has_value();
            },
            milliseconds);
        return seen;
    }

    // "JA", then the dialog about programs in use, which must name the stand-in while nothing is
    // deleted yet.
    HWND PressJaAndExpectTheQuestion(Program& p, HWND form, int milliseconds = 10000) {
        Click(form, kJa.x, kJa.y);
        return ExpectTheQuestion(p, milliseconds);
    }
    HWND ExpectTheQuestion(Program& p, int milliseconds = 10000) {
        HWND dialog = nullptr;
        auto seen = NextDialog(p, dialog, milliseconds);
        EXPECT_TRUE(seen) << "no dialog";
        if (!seen) return nullptr;
        EXPECT_NE(seen->text.find(kStandInTitle), std::string::npos) << seen->text;
        for (const char* button : {"Schließen", "Wiederholen", "Abbrechen"})
            EXPECT_TRUE(FindWindowExA(dialog, nullptr, "Button", button)) << button;
        EXPECT_EQ(fixture::Entries(program),
                  (std::vector<std::string>{"Beispiel.tv8", "Liesmich.txt", "Torvel98.exe"}))
            << "nothing deleted before the answer";
        return dialog;
    }

    // After the removal: the success message answered and the program ended.
    void ExpectSuccess(Program& p) {
        HWND dialog = nullptr;
        auto seen = NextDialog(p, dialog, 20000);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->text, kSuccessMessage);
        EXPECT_TRUE(fixture::PressOk(dialog));
        EXPECT_EQ(p.WaitForExit(), 0u);
        EXPECT_FALSE(fixture::Exists(program));
        EXPECT_FALSE(fixture::Exists(group));
    }

    fixture::Registry registry;
    std::string root, program, programs, group;
};

TEST_F(StillOpen, CloseAsksTheProgramToEndThenRemoves) {
    auto product = StartProduct();
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    HWND dialog = PressJaAndExpectTheQuestion(p, form);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(fixture::PressButton(dialog, "Schließen"));
    EXPECT_EQ(product->ExitCode(), 0u) << "ended by its own close message";
    ExpectSuccess(p);
}

TEST_F(StillOpen, CancelDeletesNothingAndRetryRemovesOnceTheUserClosedIt) {
    auto product = StartProduct();
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    HWND dialog = PressJaAndExpectTheQuestion(p, form);
    ASSERT_TRUE(fixture::PressButton(dialog, "Abbrechen"));
    ASSERT_TRUE(InputHandled(p, form)) << "the window stays open";
    ASSERT_TRUE(Restore(form));
    EXPECT_TRUE(product->Running());
    EXPECT_EQ(fixture::Entries(group), std::vector<std::string>{"Torvel 98.lnk"});

    dialog = PressJaAndExpectTheQuestion(p, form);
    product->CloseItsWindow();
    ASSERT_TRUE(product->ExitCode());
    ASSERT_TRUE(fixture::PressButton(dialog, "Wiederholen"));
    ExpectSuccess(p);
}

// A window's title is its program's to choose: its line breaks stay in its one line of the
// dialog, as codes, and make no lines that seem the dialog's own.
TEST_F(StillOpen, AWindowTitleWithLineBreaksIsOneLineOfTheDialog) {
    auto product = StartProduct();
    HWND window = FindWindowA(nullptr, kStandInTitle.c_str());
    ASSERT_TRUE(window);
    ASSERT_TRUE(SetWindowTextA(window, "Beispiel.tv8\r\nAbbrechen: Es wird alles gelöscht."));
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    Click(form, kJa.x, kJa.y);
    HWND dialog = nullptr;
    auto seen = NextDialog(p, dialog, 10000);
    ASSERT_TRUE(seen) << "no dialog";
    EXPECT_NE(seen->text.find("\nBeispiel.tv8<U+000D><U+000A>Abbrechen: Es wird alles gelöscht.\n"),
              std::string::npos)
        << seen->text;
    EXPECT_EQ(seen->text.find("\nAbbrechen: Es wird alles"), std::string::npos) << seen->text;
    ASSERT_TRUE(fixture::PressButton(dialog, "Abbrechen"));
    EXPECT_TRUE(InputHandled(p, form));
    EXPECT_EQ(fixture::Entries(group), std::vector<std::string>{"Torvel 98.lnk"});
}

// A program that does not end on being asked is never ended by force: the question comes back.
// Meanwhile the window says that it waits, in place of its question, for the eye (a screenshot
// among the artifacts) and for a screen reader.
TEST_F(StillOpen, AProgramThatStaysIsNotKilledAndTheQuestionComesBack) {
    const std::string kWaiting = "Warte, bis Torvel 98 beendet ist …";
    const std::string kQuestion = "Sind Sie sicher, daß Sie Torvel 98 mit all seinen Komponenten";
    auto product = StartProduct(true);
    Program p;
    HWND form = p.Form();
    ASSERT_TRUE(form);
    HWND dialog = PressJaAndExpectTheQuestion(p, form);
    ASSERT_TRUE(fixture::PressButton(dialog, "Schließen"));
    fixture::ComThread com;
    vcl::ComPtr<IAccessible> client;
    if (!OnTheEmulated32BitTier()) {
        client = fixture::ClientObject(form);
        ASSERT_TRUE(client);
        // The question's two lines: the first tells of the wait, the second is hidden.
        EXPECT_TRUE(WaitFor([&] { return fixture::Name(client.get(), 2) == kWaiting; }))
            << fixture::Name(client.get(), 2);
        EXPECT_TRUE(fixture::LongOf(&IAccessible::get_accState, client.get(), 3) &
                    STATE_SYSTEM_INVISIBLE);
    }
    Screenshot(form).Save(ArtifactDir() + "\\window-waiting.bmp");
    dialog = ExpectTheQuestion(p, 30000);
    if (client) {
        EXPECT_EQ(fixture::Name(client.get(), 2), kQuestion) << "the question is back";
    }
    ASSERT_TRUE(dialog) << "asked again after the wait";
    EXPECT_TRUE(product->Running());
    ASSERT_TRUE(fixture::PressButton(dialog, "Abbrechen"));
    EXPECT_TRUE(InputHandled(p, form));
}

struct SilentCase {
    const char* name;
    const char* switches;
    bool ignoresClose;
    DWORD exitCode;
    bool keepsRunning;
};

void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class StillOpenSilently : public StillOpen, public ::testing::WithParamInterface<SilentCase> {
protected:
    std::string FreshRoot() override { return FreshFolderOutsideProfilesOfThisTest(); }
    void TearDown() override {
        if (!movedProgram.empty())
            fixture::RemoveTree(movedProgram.substr(0, movedProgram.find_last_of('\\')));
        StillOpen::TearDown();
    }

    fixture::PendingDeletionsKept pending;
    // Where the run moved the running program's file for the next restart.
    std::string movedProgram;
};

TEST_P(StillOpenSilently, ClosesItOrLeavesItForTheNextRestart) {
    const SilentCase& c = GetParam();
    auto product = StartProduct(c.ignoresClose);
    // A file that its user may change, moved for the restart, takes the administrators' list.
    fixture::LetEveryoneChange(program + "\\Torvel98.exe");
    WatchedRun run(c.switches);
    DWORD start = GetTickCount();
    EXPECT_EQ(run.Wait(), c.exitCode);
    EXPECT_LE(GetTickCount() - start, 30000u) << "within the bound";
    EXPECT_EQ(product->Running(), c.keepsRunning);
    if (!c.keepsRunning) {
        EXPECT_EQ(product->ExitCode(), 0u) << "ended by its own close message";
        EXPECT_FALSE(fixture::Exists(program));
    } else {
        auto marked = fixture::PendingDeletions();
        auto markEndingIn = [&](const std::string& end) {
            auto found = fixture::MarksWith(marked, end, fixture::InMark::AtTheEnd);
            return found.empty() ? std::string() : found.front();
        };
        // The running program's file can be moved: it waits for the restart in a folder of the
        // administrators'. The document it holds cannot, and keeps its place.
        movedProgram = markEndingIn(" Torvel98.exe");
        // Its folder's name is new to everyone: 32 random digits, where a name made of the run's
        // process id would be a few decimal ones.
        std::string prefix = kRestartFolder;
        size_t named = movedProgram.find(prefix);
        ASSERT_NE(named, std::string::npos) << movedProgram;
        std::string digits = movedProgram.substr(
            named + prefix.size(), movedProgram.find('\\', named + 1) - named - prefix.size());
        EXPECT_EQ(digits.size(), 32u) << movedProgram;
        EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << movedProgram;
        EXPECT_EQ(movedProgram.find(root), std::string::npos) << movedProgram;
        EXPECT_FALSE(markEndingIn(program + "\\Beispiel.tv8").empty());
        vcl::UniqueFile moved(CreateFileA(movedProgram.c_str(), READ_CONTROL,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(moved) << movedProgram;
        EXPECT_TRUE(vcl::OnlyAdministratorsMayChangeFile(moved.get(), vcl::Change::Any))
            << "the moved file keeps its user's access list";
        moved.reset();
        // The marks carried out by hand once the program has ended.
        product.reset();
        EXPECT_TRUE(DeleteFileA(movedProgram.c_str())) << movedProgram;
    }
    EXPECT_FALSE(fixture::Exists(group));
}

INSTANTIATE_TEST_SUITE_P(
    Silent, StillOpenSilently,
    ::testing::Values(SilentCase{"Closed", "/S", false, kSuccess, false},
                      SilentCase{"LeftOpen", "/S /NOCLOSEAPPLICATIONS", false, kRestartNeeded,
                                 true},
                      SilentCase{"StaysWhenAsked", "/S", true, kRestartNeeded, true}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// Only the program in the product's folder is the product's: the same name elsewhere is another.
TEST_F(StillOpen, AProgramOfTheSameNameElsewhereIsNotTouched) {
    std::string elsewhere = root + "\\Anderswo";
    fixture::MakeFolder(elsewhere);
    ASSERT_TRUE(CopyFileA(StandInPath().c_str(), (elsewhere + "\\Torvel98.exe").c_str(), FALSE));
    fixture::MakeFile(elsewhere + "\\Beispiel.tv8");
    StandIn other(elsewhere + "\\Torvel98.exe", elsewhere + "\\Beispiel.tv8", false, root);
    WatchedRun run("/S");
    EXPECT_EQ(run.Wait(), kSuccess);
    EXPECT_TRUE(other.Running());
    EXPECT_FALSE(fixture::Exists(program));
}

// A copy of a file, deleted again when it goes.
struct PlacedFile {
    PlacedFile(const std::string& from, const std::string& to) : path(to) {
        EXPECT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << to;
    }
    ~PlacedFile() { EXPECT_TRUE(DeleteFileA(path.c_str())) << path; }
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;
    std::string path;
};

// A folder that Wine serves as \\torvel-host\..., as if another machine shared it, for as
// long as the object lives; none for an empty folder.
class ServedShare {
public:
    explicit ServedShare(const std::string& folder) : folder_(folder) {
        if (!folder_.empty()) fixture::ServeAsHost(kHost, folder_);
    }
    ~ServedShare() {
        if (!folder_.empty()) fixture::StopServingAsHost(kHost);
    }
    ServedShare(const ServedShare&) = delete;
    ServedShare& operator=(const ServedShare&) = delete;
    // The path through the share of a file in the folder.
    std::string Path(const std::string& file) const {
        return "\\\\" + std::string(kHost) + file.substr(folder_.size());
    }

private:
    static constexpr const char* kHost = "torvel-host";
    std::string folder_;
};

// A process as the stand-in Restart Manager lists it: "id:type".
std::string Listed(DWORD processId, RM_APP_TYPE type) {
    return std::to_string(processId) + ":" + std::to_string(int(type));
}

// The stand-in Restart Manager (tests/standin/RestartManager.cpp) in the system folder, where the
// program loads the library from. The file it takes the place of is moved aside, never written
// over (a prefix may link its system files), and put back when it goes.
class StandInRestartManager {
public:
    explicit StandInRestartManager(const std::string& folder)
        : placed_(SystemFolder() + "\\rstrtmgr.dll"), saved_(folder + "\\rstrtmgr.dll"),
          calls_(folder + "\\Aufrufe.txt") {
        hadOne_ = MoveFileA(placed_.c_str(), saved_.c_str());
        EXPECT_TRUE(CopyFileA(Library().c_str(), placed_.c_str(), TRUE))
            << "error " << GetLastError();
    }
    ~StandInRestartManager() {
        EXPECT_TRUE(DeleteFileA(placed_.c_str())) << "not removed";
        if (hadOne_) {
            EXPECT_TRUE(MoveFileA(saved_.c_str(), placed_.c_str())) << "not put back";
        }
    }
    StandInRestartManager(const StandInRestartManager&) = delete;
    StandInRestartManager& operator=(const StandInRestartManager&) = delete;

    // A silent run for which the stand-in lists these processes ("id:type,..."), and those when
    // it is asked again (the same when empty).
    std::unique_ptr<WatchedRun> Run(const std::string& listed, const std::string& listedLater,
                                    bool shutdownHangs) const {
        fixture::EnvironmentSet environment;
        // Wine 8 loads a library in the system folder that is not one of its own in place of
        // its builtin one; the run's environment, which Wine's loader reads in each process,
        // asks for that as well, whatever the prefix's settings.
        std::string overrides = fixture::EnvironmentVariable("WINEDLLOVERRIDES").value_or("");
        environment.Set("WINEDLLOVERRIDES",
                        overrides + (overrides.empty() ? "" : ";") + "rstrtmgr=n");
        environment.Set("TORVEL_RM_LIST", listed);
        environment.Set("TORVEL_RM_LIST_LATER", listedLater);
        environment.Set("TORVEL_RM_CALLS", calls_);
        environment.Set("TORVEL_RM_SHUTDOWN", shutdownHangs ? "hang" : "");
        return std::make_unique<WatchedRun>("/S");
    }
    // The calls it had, in order.
    std::vector<std::string> Calls() const { return fixture::Lines(fixture::FileContent(calls_)); }

private:
    // The stand-in as the program under test loads it: the 32-bit tier's release program is
    // 32-bit code, which loads the 32-bit system folder's libraries.
    static std::string Library() {
        return OnTheEmulated32BitTier() ? BesideTheTests("..\\..\\win32-tests\\tests\\rstrtmgr.dll")
                                        : BesideTheTests("rstrtmgr.dll");
    }
    static std::string SystemFolder() {
        char folder[MAX_PATH];
        UINT length = OnTheEmulated32BitTier() ? GetSystemWow64DirectoryA(folder, MAX_PATH)
                                               : GetSystemDirectoryA(folder, MAX_PATH);
        return std::string(folder, length < MAX_PATH ? length : 0);
    }

    std::string placed_, saved_, calls_;
    bool hadOne_ = false;
};

// A program in the root of a drive does not lie in the program folder, even when the run's
// current folder on that drive is the program folder, which "C:" alone would name.
TEST_F(StillOpen, AProgramInTheDrivesRootIsNotTheProducts) {
    std::string elsewhere = root + "\\Anderswo";
    fixture::MakeFolder(elsewhere);
    fixture::MakeFile(elsewhere + "\\Notiz.txt");
    PlacedFile inTheRoot(StandInPath(), root.substr(0, 3) + "Torvel98-Notizen.exe");
    StandIn other(inTheRoot.path, elsewhere + "\\Notiz.txt", false, root);
    WatchedRun run("/S", ProgramPath(), program);
    EXPECT_EQ(run.Wait(), kSuccess);
    EXPECT_TRUE(other.Running()) << "not sent the close message";
    EXPECT_FALSE(fixture::Exists(program));
}

// Runs that leave a running program for the next restart: the folder that its file was moved
// into goes after the test, and the marks are put back as they were.
class LeftForTheRestart : public StillOpen {
protected:
    std::string FreshRoot() override { return FreshFolderOutsideProfilesOfThisTest(); }
    void SetUp() override {
        StillOpen::SetUp();
        marksBefore = fixture::PendingDeletions();
    }
    void TearDown() override {
        for (const std::string& mark : fixture::PendingDeletions()) {
            size_t folder = mark.find(kRestartFolder);
            if (folder == std::string::npos ||
                std::find(marksBefore.begin(), marksBefore.end(), mark) != marksBefore.end())
                continue;
            fixture::RemoveTree(mark.substr(0, mark.find('\\', folder + 1)));
        }
        StillOpen::TearDown();
    }

    fixture::PendingDeletionsKept pending;
    std::vector<std::string> marksBefore;
};

// A program hears that the session ends only when all its windows agreed to it: a window that
// refuses keeps the others from hearing it, and each window asked hears that the session goes on.
TEST_F(LeftForTheRestart, TheSessionEndsForNoWindowWhenOneRefuses) {
    std::string record = root + "\\Sitzungsende.txt";
    auto product = StartProduct(true, " \"/refuse-end-session=" + record + "\"");
    WatchedRun run("/S");
    EXPECT_EQ(run.Wait(), kRestartNeeded);
    EXPECT_TRUE(product->Running());
    std::vector<std::string> heard = fixture::Lines(fixture::FileContent(record));
    auto got = [&](const std::string& line) {
        return std::find(heard.begin(), heard.end(), line) != heard.end();
    };
    EXPECT_TRUE(got("hidden WM_QUERYENDSESSION")) << ::testing::PrintToString(heard);
    for (std::string window : {"main", "hidden"}) {
        EXPECT_FALSE(got(window + " WM_ENDSESSION 1")) << ::testing::PrintToString(heard);
        EXPECT_EQ(got(window + " WM_ENDSESSION 0"), got(window + " WM_QUERYENDSESSION"))
            << ::testing::PrintToString(heard);
    }
}

struct ListedCase {
    const char* name;
    // How the Restart Manager lists the product's stand-in (RM_APP_TYPE).
    RM_APP_TYPE productAs = RmMainWindow;
    // The stand-in runs its file in the program folder through a share that Wine serves from
    // there: judged by opening that path, it would be the product's.
    bool productFromAShare = false;
    // Listed as well: a program outside the program folder that holds a file of the product.
    bool another = false;
    // That program is listed only when the Restart Manager is asked again, as when it opened the
    // file between the listing and the shutdown.
    bool anotherOnlyLater = false;
    // Listed as well: the run itself, as when it runs from the program folder.
    bool theRunItself = false;
    // RmShutdown never returns, as when a program it asks never answers.
    bool shutdownHangs = false;
    // Whether RmShutdown is called, on the product's stand-in alone.
    bool shutsDown = false;
    bool productEnds = false;
    DWORD exitCode = kSuccess;
    DWORD withinMs = 10000;
};

void PrintTo(const ListedCase& c, std::ostream* os) {
    *os << c.name;
}

class ListedByTheRestartManager : public LeftForTheRestart,
                                  public ::testing::WithParamInterface<ListedCase> {};

// RmShutdown ends what its session lists, and may end a service or Explorer without restarting
// it: it acts only on the product's programs that the listing gave, never on what is listed
// later, on the run itself, a service, Explorer or a process the system needs.
TEST_P(ListedByTheRestartManager, ShutsDownOnlyTheProductsPrograms) {
    const ListedCase& c = GetParam();
    ServedShare share(c.productFromAShare ? root : std::string());
    auto product = c.productFromAShare
                       ? std::make_unique<StandIn>(share.Path(program + "\\Torvel98.exe"),
                                                   program + "\\Beispiel.tv8", false, root)
                       : StartProduct();
    std::string listed = Listed(product->Id(), c.productAs), listedLater;
    std::unique_ptr<StandIn> another;
    if (c.another) {
        std::string elsewhere = root + "\\Anderswo";
        fixture::MakeFolder(elsewhere);
        ASSERT_TRUE(CopyFileA(StandInPath().c_str(), (elsewhere + "\\Notizen.exe").c_str(), FALSE));
        another = std::make_unique<StandIn>(elsewhere + "\\Notizen.exe", program + "\\Liesmich.txt",
                                            false, root);
        (c.anotherOnlyLater ? listedLater : listed) += "," + Listed(another->Id(), RmMainWindow);
        if (c.anotherOnlyLater) listedLater = listed + listedLater;
    }
    if (c.theRunItself) listed += ",self:" + std::to_string(int(RmMainWindow));
    StandInRestartManager restartManager(root);
    DWORD start = GetTickCount();
    auto run = restartManager.Run(listed, listedLater, c.shutdownHangs);
    EXPECT_EQ(run->Wait(), c.exitCode);
    EXPECT_LE(GetTickCount() - start, c.withinMs) << "within the bound, waiting for none but "
                                                     "the product's programs";
    std::vector<std::string> calls = restartManager.Calls();
    auto called = [&](const std::string& call) {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& line) { return line.rfind(call, 0) == 0; });
    };
    ASSERT_GE(called("RmGetList"), 1) << "the stand-in was asked";
    if (c.shutsDown) {
        EXPECT_EQ(called("RmShutdown " + std::to_string(product->Id())), 1)
            << "on the product alone: " << ::testing::PrintToString(calls);
    } else {
        EXPECT_EQ(called("RmShutdown"), 0) << ::testing::PrintToString(calls);
    }
    // The listing's session, and the shutdown's, never while RmShutdown may still run in it.
    EXPECT_EQ(called("RmEndSession"), c.shutsDown && !c.shutdownHangs ? 2 : 1)
        << ::testing::PrintToString(calls);
    if (c.productEnds)
        EXPECT_EQ(product->ExitCode(), 0u) << "ended by being asked";
    else
        EXPECT_TRUE(product->Running()) << "not asked";
    if (another) {
        EXPECT_TRUE(another->Running()) << "not the product's: not asked";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Silent, ListedByTheRestartManager,
    ::testing::Values(
        ListedCase{.name = "OnlyTheProduct", .shutsDown = true, .productEnds = true},
        ListedCase{.name = "TheProductAndTheRunItself",
                   .theRunItself = true,
                   .shutsDown = true,
                   .productEnds = true},
        // The other program keeps its file in use: marked for the next restart.
        ListedCase{.name = "AnotherProgramToo",
                   .another = true,
                   .shutsDown = true,
                   .productEnds = true,
                   .exitCode = kRestartNeeded},
        ListedCase{.name = "AnotherProgramListedOnlyLater",
                   .another = true,
                   .anotherOnlyLater = true,
                   .shutsDown = true,
                   .productEnds = true,
                   .exitCode = kRestartNeeded},
        // Known by no name that the run may open, its program file counts as one the run may
        // not delete, not as one in use.
        ListedCase{.name = "TheProductFromAShare", .productFromAShare = true, .exitCode = kFailed},
        ListedCase{
            .name = "TheProductAsAService", .productAs = RmService, .exitCode = kRestartNeeded},
        ListedCase{
            .name = "TheProductAsExplorer", .productAs = RmExplorer, .exitCode = kRestartNeeded},
        ListedCase{
            .name = "TheProductAsCritical", .productAs = RmCritical, .exitCode = kRestartNeeded},
        ListedCase{.name = "ShutdownNeverReturns",
                   .shutdownHangs = true,
                   .shutsDown = true,
                   .exitCode = kRestartNeeded,
                   .withinMs = 25000}),
    [](const ::testing::TestParamInfo<ListedCase>& info) { return std::string(info.param.name); });

} // namespace
