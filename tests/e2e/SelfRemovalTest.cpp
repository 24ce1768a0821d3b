// The uninstaller started from inside the program folder it removes, as the product's shortcut
// starts it, and the guard of the helper that removes its file after the end.
#include "Driver.h"
#include "support/Fixture.h"
#include "vcl/platform/Elevation.h"
#include "vcl/platform/Handles.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <cstdint>

using namespace driver;

namespace {

std::string TempFolder() {
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    return std::string(temp, length);
}

// The helper process (a copy of UninstallP.exe) that the uninstaller with this process id
// started, opened to be waited on; empty when there is none.
vcl::UniqueKernelObject HelperOf(DWORD processId) {
    // A failed snapshot is INVALID_HANDLE_VALUE, as a failed file is.
    vcl::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    if (!snapshot || !Process32First(snapshot.get(), &entry)) return {};
    do {
        // Wine's own programs (the desktop's explorer.exe) can be children of it too.
        if (entry.th32ParentProcessID == processId && !lstrcmpiA(entry.szExeFile, "UninstallP.exe"))
            return vcl::UniqueKernelObject(OpenProcess(
                SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    } while (Process32Next(snapshot.get(), &entry));
    return {};
}

constexpr const char* kDone = "Torvel 98 wurde erfolgreich deinstalliert!";
// How long a helper may take to end once the uninstaller has: far beyond its own retry budget
// (5 s) and an emulated start; only a helper that hangs reaches it.
constexpr DWORD kHelperEndsWithin = 60000;

class FromInside : public ::testing::Test {
protected:
    void SetUp() override {
        root = fixture::FreshFolderOfThisTest();
        program = root + "\\Torvel 98";
        group = root + "\\Programs\\Torvel 98";
        sentinel = root + "\\Sentinel.txt";
        helpersBefore = fixture::HelperFolders();
        for (const auto& folder : {program, root + "\\Programs", group})
            fixture::MakeFolder(folder);
        for (const char* name : {"Torvel98.exe", "Liesmich.txt"})
            fixture::MakeFile(program + "\\" + name);
        fixture::MakeFile(group + "\\Torvel 98.lnk");
        fixture::MakeFile(sentinel);
        ownFile = program + "\\UninstallP.exe";
        CopyFileA(ProgramPath().c_str(), ownFile.c_str(), FALSE);
        fixture::Registry::SetProgramPath(program);
        fixture::Registry::SetPrograms(root + "\\Programs");
    }
    // The helper has written its marks once it has ended: only then is the value put back (by
    // pending's destructor, after this).
    void TearDown() override {
        if (helper && WaitForSingleObject(helper.get(), kHelperEndsWithin) != WAIT_OBJECT_0)
            ADD_FAILURE() << "the helper did not end";
        for (const std::string& folder : fixture::NewHelperFolders(helpersBefore))
            fixture::RemoveTree(folder);
        fixture::RemoveTree(root);
    }

    // The program's window, once it shows; its process's helper folders are cleaned up after.
    HWND Started(Program& p) {
        processId = GetProcessId(p.Process());
        return p.Form();
    }

    // While the program waits on its last message, the run is over but the program has not
    // ended: the helper's folder and copy exist, and the helper runs, waiting for the end. Its
    // file must still be there.
    void ExpectHelperWaitingAt(const std::string& message) {
        if (message != kDone) return;
        std::vector<std::string> made = fixture::NewHelperFolders(helpersBefore);
        ASSERT_EQ(made.size(), 1u) << "one helper folder";
        helperFolder = made[0];
        EXPECT_TRUE(fixture::Exists(helperFolder + "\\UninstallP.exe")) << "the helper's copy";
        helper = HelperOf(processId);
        ASSERT_TRUE(helper) << "no helper started";
        EXPECT_EQ(WaitForSingleObject(helper.get(), 0), WAIT_TIMEOUT) << "the helper ended early";
        EXPECT_TRUE(fixture::Exists(ownFile)) << "not before the end";
    }

    // The helper's exit code once it has ended after the program.
    std::optional<DWORD> HelperExitCode() {
        if (!helper || WaitForSingleObject(helper.get(), kHelperEndsWithin) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(helper.get(), &code);
        return code;
    }

    fixture::PendingDeletionsKept pending;
    fixture::Registry registry;
    std::string root, program, group, sentinel, ownFile;
    DWORD processId = 0;
    vcl::UniqueKernelObject helper;
    // The helper folders that were there before the test, and the one its run made.
    std::vector<std::string> helpersBefore;
    std::string helperFolder;
};

TEST_F(FromInside, RemovesItsOwnFileAndFolderAfterTheEnd) {
    Program p(ownFile, program);
    HWND form = Started(p);
    ASSERT_TRUE(form);
    EXPECT_EQ(
        PressJaAndAnswerAll(p, form, [&](const std::string& text) { ExpectHelperWaitingAt(text); }),
        std::vector<std::string>{kDone});
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_EQ(HelperExitCode(), 0u);
    EXPECT_FALSE(fixture::Exists(program))
        << "left: " << ::testing::PrintToString(fixture::Entries(program));
    EXPECT_FALSE(fixture::Exists(group));
    EXPECT_TRUE(fixture::Exists(sentinel));
    // The helper's copy cannot delete itself while it runs: it is marked for the next restart.
    EXPECT_FALSE(fixture::MarksWith(fixture::PendingDeletions(), helperFolder + "\\UninstallP.exe",
                                    fixture::InMark::Anywhere)
                     .empty());
}

TEST_F(FromInside, WithASubfolderReports095AndRemovesOnlyItsOwnFile) {
    fixture::MakeFolder(program + "\\Daten");
    fixture::MakeFile(program + "\\Daten\\Spielstand.tv8");
    Program p(ownFile, program);
    HWND form = Started(p);
    ASSERT_TRUE(form);
    EXPECT_EQ(
        PressJaAndAnswerAll(p, form, [&](const std::string& text) { ExpectHelperWaitingAt(text); }),
        (std::vector<std::string>{"Verzeichnis konnte nicht gelöscht werden! 095", kDone}));
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_EQ(HelperExitCode(), 0u);
    EXPECT_FALSE(fixture::Exists(ownFile));
    EXPECT_EQ(fixture::Entries(program), std::vector<std::string>{"Daten"});
    EXPECT_TRUE(fixture::Exists(program + "\\Daten\\Spielstand.tv8"));
    EXPECT_TRUE(fixture::Exists(sentinel));
}

// A removal that cannot finish keeps the product's entry, and with it the uninstaller that the
// entry starts, where it is: the removal can be finished from the entry later.
TEST_F(FromInside, AHeldFileKeepsTheEntryAndTheUninstallerItStarts) {
    std::string exe = fixture::QuotedFullPath(ownFile);
    fixture::AppsEntry entry = fixture::AppsEntry::OfMachine(
        KEY_WOW64_32KEY, "TorvelPruefung Torvel 98", exe, exe + " /S");
    vcl::UniqueFile held(CreateFileA((program + "\\Liesmich.txt").c_str(), GENERIC_READ,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    Program p(ownFile, program);
    HWND form = Started(p);
    ASSERT_TRUE(form);
    EXPECT_EQ(PressJaAndAnswerAll(p, form),
              (std::vector<std::string>{"Verzeichnis konnte nicht gelöscht werden! 095", kDone}));
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_FALSE(HelperOf(processId)) << "handed to the self-removal";
    EXPECT_EQ(fixture::NewHelperFolders(helpersBefore), std::vector<std::string>{});
    EXPECT_EQ(fixture::Entries(program),
              (std::vector<std::string>{"Liesmich.txt", "UninstallP.exe"}));
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(fixture::Exists(group));
}

TEST_F(FromInside, NeinTouchesNothingAndStartsNoHelper) {
    Program p(ownFile, program);
    HWND form = Started(p);
    ASSERT_TRUE(form);
    Click(form, kNein.x, kNein.y);
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_EQ(fixture::Entries(program),
              (std::vector<std::string>{"Liesmich.txt", "Torvel98.exe", "UninstallP.exe"}));
    EXPECT_EQ(fixture::NewHelperFolders(helpersBefore), std::vector<std::string>{});
    EXPECT_FALSE(HelperOf(processId));
}

// The helper started by hand: the real program with the helper's command line.
class Helper : public ::testing::Test {
protected:
    void SetUp() override {
        root = fixture::FreshFolderOfThisTest();
        fixture::MakeFolder(root + "\\Ziel");
        target = root + "\\Ziel\\UninstallP.exe";
        CopyFileA(ProgramPath().c_str(), target.c_str(), FALSE);
        decoy = root + "\\Ziel\\Fremd.exe";
        fixture::MakeFile(decoy);
    }
    void TearDown() override { fixture::RemoveTree(root); }

    // Runs the helper with the arguments, handing it the test's inheritable handles when asked;
    // its exit code.
    std::optional<DWORD> RunHelper(const std::string& arguments, bool inheritHandles = false,
                                   const std::function<void()>& whileRunning = {}) {
        std::string commandLine = "\"" + ProgramPath() + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION helper{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, 0,
                            nullptr, nullptr, &startup, &helper))
            return std::nullopt;
        vcl::UniqueKernelObject thread(helper.hThread), process(helper.hProcess);
        if (whileRunning) whileRunning();
        std::optional<DWORD> code;
        if (WaitForSingleObject(process.get(), kHelperEndsWithin) == WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            GetExitCodeProcess(process.get(), &exitCode);
            code = exitCode;
        } else {
            TerminateProcess(process.get(), 99);
        }
        EXPECT_TRUE(Windows(helper.dwProcessId).empty()) << "the helper shows no window";
        return code;
    }

    // The helper's arguments for the program that p runs, the folder and the name given, as the
    // uninstaller passes them on: the program's process and the folder as inherited handles.
    struct HandedOver {
        vcl::UniqueKernelObject process;
        vcl::UniqueFile folder;
        std::string arguments;
    };
    static HandedOver HandOver(const Program& p, const std::string& folder,
                               const std::string& name) {
        HANDLE raw = nullptr;
        DuplicateHandle(GetCurrentProcess(), p.Process(), GetCurrentProcess(), &raw,
                        SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
        HandedOver handed{vcl::UniqueKernelObject(raw), InheritableFolder(folder), {}};
        handed.arguments = "/remove-after-exit " + HandleText(handed.process.get()) + " " +
                           HandleText(handed.folder.get()) + " file \"" + name + "\"";
        return handed;
    }
    static vcl::UniqueFile InheritableFolder(const std::string& path) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        return vcl::UniqueFile(
            CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }
    static std::string HandleText(HANDLE handle) {
        return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
    }

    static std::vector<HWND> Windows(DWORD processId) {
        std::pair<DWORD, std::vector<HWND>> context{processId, {}};
        EnumWindows(
            [](HWND wnd, LPARAM lParam) {
                auto* c = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(lParam);
                DWORD pid = 0;
                GetWindowThreadProcessId(wnd, &pid);
                if (pid == c->first) c->second.push_back(wnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&context));
        return context.second;
    }

    // A helper that marked something for the next restart is caught below, and the marks go.
    fixture::PendingDeletionsKept pending;
    std::string root, target, decoy;
};

TEST_F(Helper, DeletesOnlyTheImageOfTheProcessItWasGivenAfterItEnded) {
    // A copy of the program of the same name in another folder: the same bytes, another file.
    fixture::MakeFolder(root + "\\Andere");
    std::string other = root + "\\Andere\\UninstallP.exe";
    ASSERT_TRUE(CopyFileA(ProgramPath().c_str(), other.c_str(), FALSE));
    struct Case {
        const char* what;
        std::string folder, name;
        DWORD exitCode;
    };
    const std::vector<Case> cases{
        {"another file of the folder", root + "\\Ziel", "Fremd.exe", 2},
        {"a file of the image's name in another folder", root + "\\Andere", "UninstallP.exe", 2},
        {"a name that leads out of the folder", root + "\\Andere", "..\\Ziel\\UninstallP.exe", 2},
        {"the process's image", root + "\\Ziel", "UninstallP.exe", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p(target, root);
        HWND form = p.Form();
        ASSERT_TRUE(form);
        HandedOver handed = HandOver(p, c.folder, c.name);
        ASSERT_TRUE(handed.process && handed.folder);
        auto code = RunHelper(handed.arguments, true, [&] { Click(form, kNein.x, kNein.y); });
        EXPECT_EQ(p.WaitForExit(), 0u);
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(fixture::Exists(target), c.exitCode != 0);
        EXPECT_TRUE(fixture::Exists(decoy));
        EXPECT_TRUE(fixture::Exists(other));
    }
    EXPECT_EQ(fixture::MarksWith(fixture::PendingDeletions(), fixture::FullPath(ProgramPath()),
                                 fixture::InMark::Anywhere),
              std::vector<std::string>{})
        << "a helper started from anywhere but its temporary copy never marks itself";
}

// Whoever may change the folder that holds the program folder can move it away after the start
// and put another in its place: the image's path then names a file of his choice. The helper
// works in the folder the uninstaller held, which that changes nothing of, and takes the file
// there only when it is the one the image's path reaches: here it is not, and nothing goes,
// least of all the file at the path.
TEST_F(Helper, DeletesNothingWhenTheImagesPathLeadsToAnotherFile) {
    Program p(target, root);
    HWND form = p.Form();
    ASSERT_TRUE(form);
    std::string moved = root + "\\Weg";
    ASSERT_TRUE(MoveFileA((root + "\\Ziel").c_str(), moved.c_str())) << GetLastError();
    fixture::MakeFolder(root + "\\Ziel");
    ASSERT_TRUE(CopyFileA(ProgramPath().c_str(), target.c_str(), FALSE));
    HandedOver handed = HandOver(p, moved, "UninstallP.exe");
    ASSERT_TRUE(handed.process && handed.folder);
    auto code = RunHelper(handed.arguments, true, [&] { Click(form, kNein.x, kNein.y); });
    EXPECT_EQ(p.WaitForExit(), 0u);
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(fixture::Exists(target)) << "the file put at the image's path";
    EXPECT_TRUE(fixture::Exists(root + "\\Ziel"));
    EXPECT_TRUE(fixture::Exists(moved + "\\UninstallP.exe"));
}

TEST_F(Helper, AWrongOrIncompleteCommandLineDoesNothing) {
    vcl::UniqueFile folder = InheritableFolder(root + "\\Ziel");
    ASSERT_TRUE(folder);
    std::string handle = " " + HandleText(folder.get());
    for (const std::string& arguments : std::vector<std::string>{
             "/remove-after-exit",
             "/remove-after-exit 1234" + handle + " file",
             "/remove-after-exit x12" + handle + " file Fremd.exe",
             "/remove-after-exit 1234 x56 file Fremd.exe",
             "/remove-after-exit 1234" + handle + " everything Fremd.exe",
             "/remove-after-exit 1234" + handle + " file Fremd.exe more",
             "/remove-after-exit 99999999999999999999999" + handle + " file Fremd.exe",
             "/remove-after-exit 1234" + handle + " file \"" + decoy + "\"",
         }) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunHelper(arguments, true), 2u);
        EXPECT_TRUE(fixture::Exists(decoy));
    }
}

std::string SidText(PSID sid) {
    char* raw = nullptr;
    if (!ConvertSidToStringSidA(sid, &raw)) return "?";
    vcl::UniqueLocalMemory text(raw);
    return raw;
}

// Read back while the helper waits in the folder for the program's end. An elevated run makes it
// in the Windows folder's Temp, not in the user's own temporary folder, where he may rename
// whatever lies. Windows keeps the list as it was given: the owner, SYSTEM and Administrators,
// protected. Wine 8 keeps only the entries for SYSTEM and the owner (named by its SID) and neither
// the Administrators nor the protection.
TEST_F(FromInside, ItsHelperFolderLiesInTheWindowsTempAndGrantsOnlyItsOwnerAndTheSystem) {
    ASSERT_TRUE(vcl::RunsElevated()) << "Wine runs every program elevated";
    std::vector<std::string> usersTempBefore = fixture::Entries(TempFolder());
    Program p(ownFile, program);
    HWND form = Started(p);
    ASSERT_TRUE(form);
    Click(form, kJa.x, kJa.y);
    // The helper is started before the closing message, and waits for the program's end.
    ASSERT_TRUE(WaitFor([&] { return fixture::FindDialog(processId).has_value(); }));
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    std::vector<std::string> made = fixture::NewHelperFolders(helpersBefore);
    std::string folder = made.empty() ? std::string() : made[0];
    std::vector<std::string> usersTemp = fixture::Entries(TempFolder());
    bool inUsersTemp = usersTemp != usersTempBefore;
    DWORD error = GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &list, nullptr, &raw);
    vcl::UniqueLocalMemory descriptor(raw);
    AnswerDialogsUntilExit(p);
    EXPECT_FALSE(inUsersTemp) << "made in the user's own temporary folder";
    ASSERT_EQ(made.size(), 1u) << "one helper folder in the Windows folder's Temp";
    ASSERT_EQ(error, DWORD(ERROR_SUCCESS)) << folder;
    ASSERT_TRUE(list) << "a folder without a list is open to everyone";
    bool systemHasAll = false, ownerHasAll = false;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        ACE_HEADER* entry = nullptr;
        ASSERT_TRUE(GetAce(list, i, reinterpret_cast<void**>(&entry)));
        ASSERT_EQ(entry->AceType, ACCESS_ALLOWED_ACE_TYPE);
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID sid = &allowed->SidStart;
        SCOPED_TRACE(SidText(sid));
        EXPECT_FALSE(entry->AceFlags & INHERITED_ACE) << "taken over from the temporary folder";
        for (auto others : {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid})
            EXPECT_FALSE(IsWellKnownSid(sid, others)) << "grants others access";
        bool isSystem = IsWellKnownSid(sid, WinLocalSystemSid);
        bool isOwner = EqualSid(sid, owner) || IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
        EXPECT_TRUE(isSystem || isOwner || IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
            << "grants someone else access";
        bool all = (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        systemHasAll |= isSystem && all;
        ownerHasAll |= isOwner && all;
    }
    EXPECT_TRUE(systemHasAll);
    EXPECT_TRUE(ownerHasAll);
}

// The helper, started suspended for its own file, with its folder's handle: a helper that took a
// handle of its own process would wait for itself forever, and after that could only delete the
// test's copy.
class HelperOfItself : public Helper {
protected:
    struct Started {
        vcl::UniqueKernelObject process, thread;
    };
    std::optional<Started> StartSuspended(const std::string& handleValue) {
        vcl::UniqueFile folder = InheritableFolder(root + "\\Ziel");
        if (!folder) return std::nullopt;
        std::string commandLine = "\"" + target + "\" /remove-after-exit " + handleValue + " " +
                                  HandleText(folder.get()) + " file UninstallP.exe";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION helper{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                            nullptr, nullptr, &startup, &helper))
            return std::nullopt;
        return Started{vcl::UniqueKernelObject(helper.hProcess),
                       vcl::UniqueKernelObject(helper.hThread)};
    }
    // The exit code, or nothing when the helper still runs after ten seconds.
    static std::optional<DWORD> ResumeAndWait(const Started& helper) {
        ResumeThread(helper.thread.get());
        if (WaitForSingleObject(helper.process.get(), 10000) != WAIT_OBJECT_0) {
            TerminateProcess(helper.process.get(), 99);
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(helper.process.get(), &code);
        return code;
    }
};

TEST_F(HelperOfItself, RefusesThePseudoHandle) {
    // As a 32-bit and as a 64-bit program writes it.
    for (const char* pseudo : {"4294967295", "18446744073709551615"}) {
        SCOPED_TRACE(pseudo);
        auto helper = StartSuspended(pseudo);
        ASSERT_TRUE(helper);
        EXPECT_EQ(ResumeAndWait(*helper), 2u);
    }
    EXPECT_TRUE(fixture::Exists(target));
}

TEST_F(HelperOfItself, RefusesARealHandleOfItsOwnProcess) {
    // The value that a handle duplicated into a fresh helper gets, learned from a first start.
    std::uintptr_t value = 0;
    bool handedOver = false;
    for (int attempt = 0; attempt < 3 && !handedOver; ++attempt) {
        auto helper = StartSuspended(std::to_string(value));
        ASSERT_TRUE(helper);
        HANDLE own = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), helper->process.get(),
                                    helper->process.get(), &own,
                                    SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
        if (reinterpret_cast<std::uintptr_t>(own) == value) {
            handedOver = true;
            EXPECT_EQ(ResumeAndWait(*helper), 2u);
        } else {
            TerminateProcess(helper->process.get(), 99);
            WaitForSingleObject(helper->process.get(), 10000);
            value = reinterpret_cast<std::uintptr_t>(own);
        }
    }
    EXPECT_TRUE(handedOver) << "no fresh helper got the same handle value twice";
    EXPECT_TRUE(fixture::Exists(target));
}

} // namespace
