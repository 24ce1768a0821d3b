// Real folders in the Wine prefix, the real registry and the program's dialogs, for tests.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

// Why a test that writes form descriptions skips where the tests are built as the program ships.
inline constexpr const char* kNoDesignInfo =
    "skipped in the release build: writing a form description needs the design-time "
    "information that only the test build (VCL_DESIGN_INFO) has";

// A fresh, empty folder for one test below the temporary folder.
std::string FreshFolder(const std::string& name);
// The same, named after the running test; a parameterised case's "Test/Case" gives "Test-Case".
std::string FreshFolderOfThisTest();
// Has the harness that started the tests (tools/wine-run) run a command of the host's shell and
// waits for it; a command that fails (or does not end within 60 s) raises std::runtime_error
// with its exit status and what it wrote to stderr.
void RunHostShell(const std::string& command);
// Removes a tree with the host's rm, which never follows a symbolic link.
void RemoveTree(const std::string& windowsPath);
// Makes a host symbolic link at linkPath pointing to target (both Windows paths).
void MakeSymbolicLink(const std::string& target, const std::string& linkPath);
// The same for a link whose name (UTF-8) the code page may not hold.
void MakeSymbolicLinkNamed(const std::string& target, const std::string& folder,
                           const std::string& utf8Name);

// The folder spelled through Wine's drive Z:, which holds the whole host: by the host's path
// to it with every link resolved, so that no part on the way is a link. Empty where no drive Z:
// holds the host's root.
std::string ThroughDriveZ(const std::string& windowsPath);

// Lets everyone change the file or folder: write for all on the host, which Wine shows as an
// access list entry for Everyone that allows changing it.
void LetEveryoneChange(const std::string& windowsPath);

// Has Wine serve \\host\... from the folder, as if another machine shared it (through the
// prefix's dosdevices\unc), until StopServingAsHost.
void ServeAsHost(const std::string& host, const std::string& folder);
void StopServingAsHost(const std::string& host);

// A known folder of the shell (FOLDERID_...), and the 8.3 form of an existing path; empty when
// there is none.
std::string KnownFolder(const KNOWNFOLDERID& id);
std::string ShortForm(const std::string& path);

// The folders in which uninstallers hand the removal of their own file over to a helper, by
// their full paths: in the Windows folder's Temp, where every elevated run makes them, and Wine
// runs every program elevated. Their names are random; a test tells its own runs' apart from
// what was there before it (NewHelperFolders).
std::vector<std::string> HelperFolders();
// Those of HelperFolders() that are not among the ones given.
std::vector<std::string> NewHelperFolders(const std::vector<std::string>& before);

void MakeFolder(const std::string& path);
void MakeFile(const std::string& path, const std::string& content = "Torvel 98");
// What a file holds, byte for byte; empty when it cannot be read. Others may be writing it.
std::string FileContent(const std::string& path);
bool Exists(const std::string& path);
// The names in a folder, without "." and "..", sorted as the file list sorts them.
std::vector<std::string> Entries(const std::string& folder);

// The registry values the uninstaller reads. Saved on construction, restored on destruction.
class Registry {
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // HKLM\SOFTWARE\Brenzik\Torvel98 in the 32-bit view, as the installer wrote it.
    static void SetProgramPath(const std::string& path);
    // The same as the installer writes it in wide characters, which the code page may not hold.
    static void SetProgramPath(const std::wstring& path);
    static void SetProgramValue(DWORD type, const void* data, DWORD size);
    static void RemoveProductKey();
    // Lets no one open the product key, as a standard user cannot open it for full access.
    static void DenyProductKey();
    static void RemoveProgramValue();
    static bool ProductKeyExists();
    // HKCU\...\Explorer\Shell Folders, value "Programs".
    static void SetPrograms(const std::string& path);
    static void SetProgramsValue(DWORD type, const void* data, DWORD size);
    static void RemoveShellFoldersKey();
    static bool ShellFoldersKeyExists();

private:
    struct Value {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<Value> shellFolders_;
    bool hadShellFolders_ = false;
};

// The full path of a path, "." and ".." resolved against the current folder.
std::string FullPath(const std::string& path);
// The full path of a file in quotes, as an installer writes it into a command line.
std::string QuotedFullPath(const std::string& path);

// The product as its installer leaves it below a folder: the program folder "Torvel 98" with its
// program, its read-me and an example, the Programs folder with the group "Torvel 98" and its two
// shortcuts, and the registry values that name both (Registry puts them back).
struct Installation {
    std::string program, programs, group;
};
Installation InstallProduct(const std::string& root);

// An entry of Apps & features as an installer writes it: the product's name and the two command
// lines that remove it, in the machine's Uninstall key in one view or in a user's hive. It must
// not be there before; it goes on destruction, with whatever was added below it.
class AppsEntry {
public:
    // In the machine's key, in the view named (KEY_WOW64_64KEY or KEY_WOW64_32KEY).
    static AppsEntry OfMachine(REGSAM view, const std::string& name,
                               const std::string& uninstallString,
                               const std::string& quietUninstallString = {});
    // In the hive of the user with that SID, as it is while the user is logged on.
    static AppsEntry OfUser(const std::string& sid, const std::string& name,
                            const std::string& uninstallString,
                            const std::string& quietUninstallString = {});
    AppsEntry(AppsEntry&& other) noexcept;
    ~AppsEntry();
    AppsEntry(const AppsEntry&) = delete;
    AppsEntry& operator=(const AppsEntry&) = delete;
    AppsEntry& operator=(AppsEntry&&) = delete;

    bool Exists() const;
    // A key below the entry (a path relative to it), as some installers keep more there.
    void AddSubkey(const std::string& path);
    // A symbolic link below the entry to a key of the machine, named as the kernel names it
    // ("\Registry\Machine\SOFTWARE\..."); on destruction the link goes, not what it leads to.
    void AddLink(const std::string& name, const std::string& target);
    // The entry as the uninstaller's log names it: "HKLM\SOFTWARE\...\Uninstall\name
    // (32-Bit-Ansicht)", "HKU\sid\SOFTWARE\...\Uninstall\name".
    std::string Shown() const { return shown_; }

private:
    AppsEntry(HKEY root, const std::string& key, REGSAM view, const std::string& shown);
    void Write(const std::string& name, const std::string& uninstallString,
               const std::string& quietUninstallString);

    HKEY root_;
    std::string key_;
    REGSAM view_;
    std::string shown_;
    std::vector<std::string> links_;
    bool owned_ = true;
};

// A profile entered in the system's profile list with its folder, and its hive loaded (a key
// below HKEY_USERS), as Windows lists a user who is logged on; both go on destruction.
class ListedProfile {
public:
    ListedProfile(const std::string& sid, const std::string& folder);
    ~ListedProfile();
    ListedProfile(const ListedProfile&) = delete;
    ListedProfile& operator=(const ListedProfile&) = delete;

private:
    std::string sid_;
};

// The files and folders marked for deletion at the next restart (MoveFileEx), as DOS paths.
std::vector<std::string> PendingDeletions();
// Where a mark holds the text looked for: as its whole path, at its end, or anywhere in it.
enum class InMark { Whole, AtTheEnd, Anywhere };
// The marks among these that hold the text there, whatever its case: Windows ignores case in
// paths, and a folder's case on disk may differ from the case asked.
std::vector<std::string> MarksWith(const std::vector<std::string>& marks, const std::string& text,
                                   InMark where);
// The value that holds those marks (PendingFileRenameOperations), saved on construction and put
// back exactly as it was on destruction: absent, or with the same type and bytes. A test that
// starts something which marks files keeps one of these beyond the end of whatever marks them.
class PendingDeletionsKept {
public:
    PendingDeletionsKept();
    ~PendingDeletionsKept();
    PendingDeletionsKept(const PendingDeletionsKept&) = delete;
    PendingDeletionsKept& operator=(const PendingDeletionsKept&) = delete;

private:
    bool existed_ = false;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> data_;
};

struct DialogSeen {
    std::string className; // "TMessageForm" for a message, "#32770" for the error box
    std::string caption;
    std::string text;
};

// A visible message dialog or error box of a process, with its text.
std::optional<DialogSeen> FindDialog(DWORD processId, HWND* found = nullptr);
// Presses the "OK" of a dialog as screen readers and automation tools do, with a click message
// sent from outside its thread; whether the dialog then closed within a few seconds.
[[nodiscard]] bool PressOk(HWND dialog);
// The same for the dialog's button with that caption.
[[nodiscard]] bool PressButton(HWND dialog, const std::string& caption);

// Answers every dialog that this thread shows with "OK", once each, from the dialog's own
// thread as it is activated, and keeps what they said. A dialog still open seconds after its
// answer is reported to onStuck and closed.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(const std::string&)> onStuck);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    std::vector<std::string> Texts() const;
    std::vector<DialogSeen> Seen() const { return seen_; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK OnWatchdog(HWND, UINT, UINT_PTR timer, DWORD);
    static void CALLBACK OnRetry(HWND, UINT, UINT_PTR timer, DWORD);
    void Answer(HWND dialog);

    std::function<void(const std::string&)> onStuck_;
    HHOOK hook_ = nullptr;
    std::vector<DialogSeen> seen_;
    std::vector<HWND> answered_;
    std::vector<HWND> retry_;
    std::vector<std::pair<UINT_PTR, HWND>> watched_;
};

// Fails the test and closes this thread's open dialogs when one is still open after the time:
// a dialog that nobody answers (the answering thread found none, or answered too early) ends
// the test with a failure instead of blocking it until CTest's time-out. The timer is the
// thread's own, so the dialog's loop delivers it.
class DialogWatchdog {
public:
    explicit DialogWatchdog(std::function<void(const std::string&)> onStuck,
                            UINT milliseconds = 15000);
    ~DialogWatchdog();
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD);

    std::function<void(const std::string&)> onStuck_;
    UINT_PTR timer_ = 0;
};

} // namespace fixture
