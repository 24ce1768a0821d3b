/*
 * Builds the surroundings a test needs, reads back what a program left there, and answers its
 * dialogs. What is done on the host's side, such as links, permissions and removing trees, goes
 * through RunHostShell as a script, with paths turned by UnixPath and quoted by ShellQuoted.
 * Registry, AppsEntry, ListedProfile and PendingDeletionsKept undo registry changes in their
 * destructors, so they have to outlive the steps that rely on them. A Registry object must exist
 * before the Shell Folders key is changed, because its constructor takes the copy that is put
 * back.
 */
#include "Fixture.h"

#include "Text.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <stdexcept>

namespace fixture {

// Gives an empty text when the folder is not known. The path is freed on failure too, which
// CoTaskMemFree allows for a null pointer.
std::string KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) result = vcl::Narrow(path);
    CoTaskMemFree(path);
    return result;
}

// GetShortPathNameW looks the path up on the disk, so the file or folder has to exist already.
std::string ShortForm(const std::string& path) {
    return vcl::Narrow(vcl::GrownText([&](wchar_t* buffer, DWORD size) {
        return GetShortPathNameW(vcl::Widen(path).c_str(), buffer, size);
    }));
}

std::vector<std::string> HelperFolders() {
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    std::string temp = std::string(windows, length) + "\\Temp";
    std::vector<std::string> folders;
    // rfind with position 0 tests the beginning of the name alone: "TorvelUninstall-7" counts,
    // "my-TorvelUninstall-7" does not.
    for (const std::string& name : Entries(temp))
        if (name.rfind("TorvelUninstall-", 0) == 0) folders.push_back(temp + "\\" + name);
    return folders;
}

// The earlier list has to come from HelperFolders as well, since full paths are compared letter by
// letter. With A before and A and B now, the result is B.
std::vector<std::string> NewHelperFolders(const std::vector<std::string>& before) {
    std::vector<std::string> made;
    for (const std::string& folder : HelperFolders())
        if (std::find(before.begin(), before.end(), folder) == before.end()) made.push_back(folder);
    return made;
}

// True for files and folders alike; false also when the attributes cannot be read.
bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Brenzik\\Torvel98";
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Names the 32-bit registry view outright, so the same product key is reached whether the process
// is 32-bit or 64-bit.
constexpr REGSAM k32BitView = KEY_WOW64_32KEY;

// Asks Wine's own kernel32 for the host's path. The function is looked up at run time because
// Windows does not export it; without it the result is empty, and callers such as RemoveTree check
// for that.
std::string UnixPath(const std::string& windowsPath) {
    using Convert = char*(CDECL*)(const WCHAR*);
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    // One wide character for each byte is enough, and one more for the NUL that the length of -1
    // makes the conversion include.
    std::wstring wide(windowsPath.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), int(wide.size()));
    char* unix = convert ? convert(wide.c_str()) : nullptr;
    std::string result = unix ? unix : "";
    // Wine allocates the returned path on the process heap, so it has to be freed there.
    if (unix) HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Within single quotes the shell expands nothing, so only the quote itself needs care: it closes
// the text, adds an escaped quote and opens it again. The name it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The folder in which the harness that started the tests (tools/wine-run) takes host commands.
std::string HostCommandFolder() {
    char folder[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA("TORVEL_HOST_COMMANDS", folder, sizeof folder);
    // A length of the buffer's size or more means that the value did not fit and the buffer does
    // not hold it.
    if (length == 0 || length >= sizeof folder)
        throw std::runtime_error(
            "no folder for host commands: run the tests through tools/wine-run");
    return folder;
}

} // namespace

// The harness runs the command, not this process: under the emulated 32-bit Wine, a process that
// starts a host program now and then never learns that it started. The command goes through a
// script, which writes the command's exit status, and what it said on stderr, to files once it
// is done; the script appears in the harness's folder only once it is whole.
void RunHostShell(const std::string& command) {
    // Process id and counter together keep the names apart between test processes and threads that
    // share the folder: process 1234 writes 1234-0, then 1234-1.
    static std::atomic<int> counter{0};
    std::string base = HostCommandFolder() + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter++);
    // The parentheses below run the command in a subshell: all its stderr goes to one file, and an
    // exit inside it ends the subshell alone, so the status is still written.
    std::string script = base + ".sh", status = base + ".status", errors = base + ".err";
    // The status is written under another name and renamed, so that it is read only once whole.
    std::string text = "(\n" + command + "\n) 2>" + ShellQuoted(UnixPath(errors)) + "\necho $? >" +
                       ShellQuoted(UnixPath(status) + ".tmp") + "\nmv " +
                       ShellQuoted(UnixPath(status) + ".tmp") + " " +
                       ShellQuoted(UnixPath(status)) + "\n";
    std::string written = base + ".new";
    bool complete = false;
    {
        // The inner block closes the file before the rename; it is opened without sharing, and
        // MoveFileA would fail while it is open.
        vcl::UniqueFile file(
            CreateFileA(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD size = 0;
        // A short write counts as a failure, so that no truncated script is handed over.
        complete = file && WriteFile(file.get(), text.data(), DWORD(text.size()), &size, nullptr) &&
                   size == text.size();
    }
    if (!complete || !MoveFileA(written.c_str(), script.c_str())) {
        DeleteFileA(written.c_str());
        throw std::runtime_error("host script not handed over: " + script);
    }
    bool finished = false;
    // 6000 rounds of 10 ms make the 60 s named in the error below.
    for (int i = 0; i < 6000 && !(finished = Exists(status)); ++i)
        Sleep(10);
    // Both files are read before they are deleted, and deleted before anything is thrown, so a
    // failed command leaves its message but not its files.
    std::string code = FileContent(status), said = FileContent(errors);
    for (const std::string& file : {status, errors, script})
        DeleteFileA(file.c_str());
    if (!finished) throw std::runtime_error("host shell did not finish within 60 s: " + command);
    // The status comes from echo with a line end: "0\n" becomes "0". An unreadable status stays
    // empty and so counts as a failure below.
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r'))
        code.pop_back();
    if (code != "0")
        throw std::runtime_error("host command failed with exit status " + code + ": " + command +
                                 (said.empty() ? "" : "\n" + said));
}

namespace {

// Opens the key or makes it, with missing parents; an empty handle means neither worked.
vcl::UniqueKey CreatedKey(HKEY root, const char* name, REGSAM view) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, name, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return {};
    return vcl::UniqueKey(key);
}

// Makes nothing, unlike CreatedKey, and so suits the questions whether a key exists.
vcl::UniqueKey OpenedKey(HKEY root, const char* name, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, name, 0, access, &key) != ERROR_SUCCESS) return {};
    return vcl::UniqueKey(key);
}

// Makes the product key when it is missing, so everything that goes through here, even
// RemoveProgramValue, leaves a key behind.
vcl::UniqueKey OpenProductKey() {
    return CreatedKey(HKEY_LOCAL_MACHINE, kProductKey, k32BitView);
}

vcl::UniqueKey OpenShellFolders() {
    return CreatedKey(HKEY_CURRENT_USER, kShellFolders, 0);
}

void SetValue(const vcl::UniqueKey& key, const char* name, DWORD type, const void* data,
              DWORD size) {
    RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

// The text control is looked for by its id first, then as the first child of class Static. Empty
// when there is none or it has no text yet, which callers take as "not ready".
std::string ChildText(HWND dialog) {
    HWND label = GetDlgItem(dialog, 0xFFFF);
    if (!label) label = FindWindowExA(dialog, nullptr, "Static", nullptr);
    char text[2048] = "";
    if (label) GetWindowTextA(label, text, sizeof text);
    return text;
}

// Travels through EnumWindows as its LPARAM; found stays null when no window matches.
struct FindContext {
    DWORD processId;
    HWND found;
};

// FALSE stops the enumeration at the first match. Hidden windows and those of other processes are
// passed over.
BOOL CALLBACK FindDialogWindow(HWND wnd, LPARAM lParam) {
    auto* c = reinterpret_cast<FindContext*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (pid == c->processId && IsWindowVisible(wnd) &&
        (!lstrcmpA(cls, "TMessageForm") || !lstrcmpA(cls, "#32770"))) {
        c->found = wnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// The temp path already ends in a backslash, so none is added. The root is shared and may exist;
// the named folder is removed with all that an earlier run left in it, then made anew.
std::string FreshFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "torvel-tests";
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = root + "\\" + name;
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Works only while a test runs, since there is no current test otherwise. A parameterised test's
// name holds a slash, which would count as a folder separator: "Opens/0" becomes "Opens-0".
std::string FreshFolderOfThisTest() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return FreshFolder(name);
}

void RemoveTree(const std::string& windowsPath) {
    std::string unix = UnixPath(windowsPath);
    // An empty path (no conversion) and "/" are both left out, so rm -rf is not run on nothing or
    // on the host's root. For links inside the tree it removes the link, not its target.
    if (unix.size() > 1) RunHostShell("rm -rf " + ShellQuoted(unix));
}

void MakeSymbolicLink(const std::string& target, const std::string& linkPath) {
    RunHostShell("ln -s " + ShellQuoted(UnixPath(target)) + " " + ShellQuoted(UnixPath(linkPath)));
}

// The name goes to the shell as UTF-8 bytes without passing UnixPath, whose conversion from the
// ANSI code page could not express every name.
void MakeSymbolicLinkNamed(const std::string& target, const std::string& folder,
                           const std::string& utf8Name) {
    RunHostShell("ln -s " + ShellQuoted(UnixPath(target)) + " " +
                 ShellQuoted(UnixPath(folder) + "/" + utf8Name));
}

// Gives the same file by its resolved host path, with links followed, as seen through drive Z:
// /tmp/a/b becomes Z:\tmp\a\b. Empty when Z: is not the host's root.
std::string ThroughDriveZ(const std::string& windowsPath) {
    if (UnixPath("Z:\\") != "/") return {};
    // RunHostShell hands back no output, so realpath writes to a file beside the path; the path
    // must therefore not end in a backslash.
    std::string written = windowsPath + "-host.txt";
    RunHostShell("realpath -- " + ShellQuoted(UnixPath(windowsPath)) + " >" +
                 ShellQuoted(UnixPath(written)));
    std::string host = FileContent(written);
    DeleteFileA(written.c_str());
    while (!host.empty() && (host.back() == '\n' || host.back() == '\r'))
        host.pop_back();
    std::replace(host.begin(), host.end(), '/', '\\');
    return host.empty() ? host : "Z:" + host;
}

void LetEveryoneChange(const std::string& windowsPath) {
    RunHostShell("chmod a+w " + ShellQuoted(UnixPath(windowsPath)));
}

// Wine looks up \\host\share under dosdevices/unc/host/share, so the subfolders of the folder
// become the host's shares. The prefix stands in double quotes for the shell to expand, while the
// host's name is quoted literally. With -n an existing link is replaced; otherwise the new link
// would be made inside the folder it points to.
void ServeAsHost(const std::string& host, const std::string& folder) {
    RunHostShell("mkdir -p \"$WINEPREFIX/dosdevices/unc\" && ln -sfn " +
                 ShellQuoted(UnixPath(folder)) + " \"$WINEPREFIX/dosdevices/unc/\"" +
                 ShellQuoted(host));
}

// Removes the link alone, not the folder served, and does not fail when there is none.
void StopServingAsHost(const std::string& host) {
    RunHostShell("rm -f \"$WINEPREFIX/dosdevices/unc/\"" + ShellQuoted(host));
}

// Makes one level: the parent has to exist. A folder already there is left as it is.
void MakeFolder(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
}

// Replaces a file that is already there; its folder has to exist.
void MakeFile(const std::string& path, const std::string& content) {
    vcl::UniqueFile file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (file) WriteFile(file.get(), content.data(), DWORD(content.size()), &written, nullptr);
}

// A file that is missing or cannot be opened reads as empty, which RunHostShell relies on after a
// time-out. All sharing is allowed, so a file that another program holds open for writing can be
// read too.
std::string FileContent(const std::string& path) {
    vcl::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

// Gives bare names of files and folders, without "." and "..". The pattern *.* also matches names
// that have no dot. Sorting without regard to case makes the order independent of the file system;
// a missing folder gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    vcl::UniqueFind find(FindFirstFileA((folder + "\\*.*").c_str(), &data));
    if (!find) return names;
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.get(), &data));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

Registry::Registry() {
    vcl::UniqueKey key = OpenedKey(HKEY_CURRENT_USER, kShellFolders, KEY_READ);
    // Kept apart from the list of values, because a key without values has to come back and a
    // missing key has to stay missing.
    hadShellFolders_ = bool(key);
    if (!hadShellFolders_) return;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameLength = sizeof name, type = 0, size = 0;
        // With no data buffer this call gives the name, the type and the data's size; the second
        // one fetches the data into a buffer of that size.
        if (RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        Value value{name, type, std::vector<BYTE>(size)};
        // The first call replaced the buffer's size with the name's length, which would be too
        // small for the second call.
        nameLength = sizeof name;
        RegEnumValueA(key.get(), i, name, &nameLength, nullptr, &type, value.data.data(), &size);
        shellFolders_.push_back(std::move(value));
    }
}

// The keys are removed whole first, so that values added by a test go as well; then the saved
// Shell Folders values are written. The product key is not put back.
Registry::~Registry() {
    RemoveProductKey();
    RemoveShellFoldersKey();
    if (!hadShellFolders_) return;
    vcl::UniqueKey key = OpenShellFolders();
    for (const auto& v : shellFolders_)
        SetValue(key, v.name.c_str(), v.type, v.data.data(), DWORD(v.data.size()));
}

void Registry::SetProgramPath(const std::string& path) {
    // The size counts the terminating NUL: "C:\A" has 4 characters and is stored as 5 bytes.
    SetProgramValue(REG_SZ, path.c_str(), DWORD(path.size() + 1));
}

// For paths with characters outside the ANSI code page. The size is in bytes, so "C:\A" with its
// NUL takes 10.
void Registry::SetProgramPath(const std::wstring& path) {
    RegSetValueExW(OpenProductKey().get(), L"Pfad", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(path.c_str()),
                   DWORD((path.size() + 1) * sizeof(wchar_t)));
}

// Type and bytes are passed on unchecked, so a test can also store a value of another type or a
// text without its NUL.
void Registry::SetProgramValue(DWORD type, const void* data, DWORD size) {
    SetValue(OpenProductKey(), "Pfad", type, data, size);
}

void Registry::RemoveProductKey() {
    // The view has to be the one the key was made in, or the deletion would look for another key.
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kProductKey, k32BitView, 0);
}

// The protected list holds one entry, which denies everyone full access, and takes nothing over
// from the parent key. The key is opened, and if need be made, before the list applies to it.
void Registry::DenyProductKey() {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(D;;KA;;;WD)", SDDL_REVISION_1,
                                                              &raw, nullptr))
        throw std::runtime_error("access list not made");
    // The conversion allocates the descriptor with LocalAlloc, hence this owner; it is freed on
    // the throw below too.
    vcl::UniqueLocalMemory denied(raw);
    LONG result =
        RegSetKeySecurity(OpenProductKey().get(), DACL_SECURITY_INFORMATION, denied.get());
    if (result != ERROR_SUCCESS) throw std::runtime_error("product key not denied");
}

// Leaves the product key in place without its path, a different case from RemoveProductKey.
void Registry::RemoveProgramValue() {
    RegDeleteValueA(OpenProductKey().get(), "Pfad");
}

// Opens the key for reading, so a key that may not be read counts as absent.
bool Registry::ProductKeyExists() {
    return bool(OpenedKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_READ | k32BitView));
}

void Registry::SetPrograms(const std::string& path) {
    SetProgramsValue(REG_SZ, path.c_str(), DWORD(path.size() + 1));
}

void Registry::SetProgramsValue(DWORD type, const void* data, DWORD size) {
    SetValue(OpenShellFolders(), "Programs", type, data, size);
}

void Registry::RemoveShellFoldersKey() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kShellFolders);
}

bool Registry::ShellFoldersKeyExists() {
    return bool(OpenedKey(HKEY_CURRENT_USER, kShellFolders, KEY_READ));
}

namespace {

constexpr const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// A key made now, which must not have been there.
vcl::UniqueKey NewKey(HKEY root, const std::string& name, REGSAM view, DWORD options = 0) {
    // Registry links pass REG_OPTION_CREATE_LINK as options; ordinary keys pass none.
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(root, name.c_str(), 0, nullptr, options, KEY_ALL_ACCESS | view, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        throw std::runtime_error("key not made: " + name);
    // Owned before the check, so the handle is closed when the check throws.
    vcl::UniqueKey made(key);
    if (disposition != REG_CREATED_NEW_KEY) throw std::runtime_error("key already there: " + name);
    return made;
}

void SetText(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ) {
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD(text.size() + 1));
}

} // namespace

// A relative path is completed from the process's current folder.
std::string FullPath(const std::string& path) {
    return vcl::Narrow(vcl::FullPathName(vcl::Widen(path)));
}

std::string QuotedFullPath(const std::string& path) {
    return "\"" + FullPath(path) + "\"";
}

// The root has to exist, and the programs folder has to come before the group inside it, since
// MakeFolder makes one level at a time. The registry values stay after the return; a Registry
// object around the call removes them.
Installation InstallProduct(const std::string& root) {
    Installation made{root + "\\Torvel 98", root + "\\Programs", root + "\\Programs\\Torvel 98"};
    for (const auto& folder : {made.program, made.programs, made.group})
        MakeFolder(folder);
    for (const char* name : {"Torvel98.exe", "Liesmich.txt", "Beispiel.tv8"})
        MakeFile(made.program + "\\" + name);
    for (const char* name : {"Torvel 98.lnk", "Liesmich.lnk"})
        MakeFile(made.group + "\\" + name);
    Registry::SetProgramPath(made.program);
    Registry::SetPrograms(made.programs);
    return made;
}

// The view decides which of the machine's two Uninstall keys is used, and the shown name says
// which one it was.
AppsEntry AppsEntry::OfMachine(REGSAM view, const std::string& name,
                               const std::string& uninstallString,
                               const std::string& quietUninstallString) {
    AppsEntry entry(HKEY_LOCAL_MACHINE, std::string(kUninstall) + "\\" + name, view,
                    std::string("HKLM\\") + kUninstall + "\\" + name +
                        (view == KEY_WOW64_64KEY ? " (64-Bit-Ansicht)" : " (32-Bit-Ansicht)"));
    entry.Write(name, uninstallString, quietUninstallString);
    return entry;
}

// HKEY_USERS with the SID stands for that user's HKEY_CURRENT_USER. A ListedProfile for the same
// SID has to be made first, as its constructor refuses a SID key that already exists.
AppsEntry AppsEntry::OfUser(const std::string& sid, const std::string& name,
                            const std::string& uninstallString,
                            const std::string& quietUninstallString) {
    std::string key = sid + "\\" + kUninstall + "\\" + name;
    AppsEntry entry(HKEY_USERS, key, 0, "HKU\\" + key);
    entry.Write(name, uninstallString, quietUninstallString);
    return entry;
}

AppsEntry::AppsEntry(HKEY root, const std::string& key, REGSAM view, const std::string& shown)
    : root_(root), key_(key), view_(view), shown_(shown) {}

// Ownership moves along: the source gives up owned_, or its destructor would also set about
// deleting the keys.
AppsEntry::AppsEntry(AppsEntry&& other) noexcept
    : root_(other.root_), key_(std::move(other.key_)), view_(other.view_),
      shown_(std::move(other.shown_)), links_(std::move(other.links_)), owned_(other.owned_) {
    other.owned_ = false;
}

void AppsEntry::Write(const std::string& name, const std::string& uninstallString,
                      const std::string& quietUninstallString) {
    vcl::UniqueKey key = NewKey(root_, key_, view_);
    SetText(key.get(), "DisplayName", name);
    SetText(key.get(), "Publisher", "Brenzik");
    SetText(key.get(), "UninstallString", uninstallString);
    // Without a quiet command the value is left out altogether, not stored empty.
    if (!quietUninstallString.empty())
        SetText(key.get(), "QuietUninstallString", quietUninstallString);
}

AppsEntry::~AppsEntry() {
    if (!owned_) return;
    // Each link first, opened as itself: deleting a tree by names would follow it.
    for (const std::string& link : links_) {
        HKEY raw = nullptr;
        // Without REG_OPTION_OPEN_LINK the open would lead to the link's target, and that key
        // would be deleted.
        if (RegOpenKeyExA(root_, (key_ + "\\" + link).c_str(), REG_OPTION_OPEN_LINK,
                          KEY_READ | view_, &raw) == ERROR_SUCCESS) {
            vcl::UniqueKey held(raw);
            // An empty subkey name means the opened key itself.
            RegDeleteKeyExA(held.get(), "", view_, 0);
        }
    }
    // An entry that is already gone, as after an uninstall, leaves nothing to do.
    vcl::UniqueKey entry = OpenedKey(root_, key_.c_str(), KEY_ALL_ACCESS | view_);
    if (!entry) return;
    // With no subkey named, this empties the key but leaves the key itself, which is deleted by
    // name once the handle is closed.
    RegDeleteTreeA(entry.get(), nullptr);
    entry.reset();
    RegDeleteKeyExA(root_, key_.c_str(), view_, 0);
}

bool AppsEntry::Exists() const {
    return bool(OpenedKey(root_, key_.c_str(), KEY_READ | view_));
}

// Missing keys along the path are made as well; the last one must be new. The handle is closed at
// once.
void AppsEntry::AddSubkey(const std::string& path) {
    NewKey(root_, key_ + "\\" + path, view_);
}

// The target has to be in the kernel's form, such as \Registry\Machine\Software, not
// HKLM\Software. The link is noted in links_ as soon as its key exists, so the destructor removes
// it before the tree.
void AppsEntry::AddLink(const std::string& name, const std::string& target) {
    vcl::UniqueKey link = NewKey(root_, key_ + "\\" + name, view_, REG_OPTION_CREATE_LINK);
    links_.push_back(name);
    std::wstring wide = vcl::Widen(target);
    // The target is stored without its terminating NUL.
    RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK,
                   reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD(wide.size() * sizeof(wchar_t)));
}

// Lists a user profile that no one has to log on to: a key for the SID under HKEY_USERS and the
// folder in the machine's ProfileList. Both keys must be new.
ListedProfile::ListedProfile(const std::string& sid, const std::string& folder) : sid_(sid) {
    NewKey(HKEY_USERS, sid, 0);
    try {
        vcl::UniqueKey entry =
            NewKey(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + sid, KEY_WOW64_64KEY);
        SetText(entry.get(), "ProfileImagePath", folder, REG_EXPAND_SZ);
    } catch (const std::exception&) {
        // No destructor runs for an object whose constructor throws, so the first key is taken
        // back here.
        RegDeleteTreeA(HKEY_USERS, sid.c_str());
        throw;
    }
}

// Removes all under the SID, including entries from AppsEntry::OfUser that are still there.
ListedProfile::~ListedProfile() {
    RegDeleteTreeA(HKEY_USERS, sid_.c_str());
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid_).c_str(),
                    KEY_WOW64_64KEY, 0);
}

namespace {

constexpr const wchar_t* kSessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr const wchar_t* kPendingRenames = L"PendingFileRenameOperations";

// The list is pairs of a source ("\\??\\C:\\...") and a destination, empty for a deletion.
std::vector<std::wstring> PendingRenames() {
    // The first call asks for the size in bytes; a missing value, or one that is not a list of
    // strings, gives an empty list.
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames, RRF_RT_REG_MULTI_SZ,
                     nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames, RRF_RT_REG_MULTI_SZ, nullptr,
                 data.data(), &size);
    data.resize(size / sizeof(wchar_t));
    std::vector<std::wstring> strings;
    // An empty string does not end the list here, as it marks a deletion. The data S NUL NUL NUL
    // reads as S, "" and "": three strings, of which the last is dropped below, leaving one pair.
    for (size_t start = 0; start < data.size();) {
        size_t end = data.find(L'\0', start);
        if (end == std::wstring::npos) end = data.size();
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    // The value ends in an extra NUL, which reads as one more empty string.
    if (strings.size() % 2 == 1 && strings.back().empty()) strings.pop_back();
    return strings;
}

std::string Narrow(const std::wstring& wide) {
    std::string text(wide.size() * 2 + 1, '\0');
    int length = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), text.data(),
                                     int(text.size()), nullptr, nullptr);
    text.resize(length);
    return text.rfind("\\??\\", 0) == 0 ? text.substr(4) : text;
}

} // namespace

std::vector<std::string> PendingDeletions() {
    std::vector<std::wstring> renames = PendingRenames();
    std::vector<std::string> deletions;
    // Steps from pair to pair; the condition keeps a source without its destination from being
    // read past the end.
    for (size_t i = 0; i + 1 < renames.size(); i += 2)
        if (renames[i + 1].empty()) deletions.push_back(Narrow(renames[i]));
    return deletions;
}

// Looks for the text in each mark, not the other way round, and returns the marks in their
// original spelling. For the mark C:\Temp\A.EXE and the text a.exe, Whole fails while AtTheEnd and
// Anywhere hold. An empty text fits every mark in those two cases.
std::vector<std::string> MarksWith(const std::vector<std::string>& marks, const std::string& text,
                                   InMark where) {
    std::string lowered = Lower(text);
    auto holds = [&](const std::string& mark) {
        std::string m = Lower(mark);
        switch (where) {
        case InMark::Whole:
            return m == lowered;
        case InMark::AtTheEnd:
            // The length is compared first, since the subtraction after it would wrap around for a
            // mark shorter than the text.
            return m.size() >= lowered.size() &&
                   m.compare(m.size() - lowered.size(), lowered.size(), lowered) == 0;
        case InMark::Anywhere:
            return m.find(lowered) != std::string::npos;
        }
        return false;
    };
    std::vector<std::string> found;
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(found), holds);
    return found;
}

PendingDeletionsKept::PendingDeletionsKept() {
    DWORD size = 0;
    // Any type is accepted and nothing is expanded, so that the destructor can write back the same
    // type and bytes.
    existed_ = RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames,
                            RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &size) == ERROR_SUCCESS;
    if (!existed_) return;
    data_.resize(size);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingRenames,
                     RRF_RT_ANY | RRF_NOEXPAND, &type_, data_.data(), &size) != ERROR_SUCCESS)
        throw std::runtime_error("PendingFileRenameOperations could not be read");
    // The second call gives the bytes really stored, which can be fewer than the size first asked
    // for.
    data_.resize(size);
}

// Puts the whole list back, so entries added meanwhile are dropped; if there was no value before,
// it is deleted.
PendingDeletionsKept::~PendingDeletionsKept() {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS)
        return;
    vcl::UniqueKey key(raw);
    if (existed_)
        RegSetValueExW(key.get(), kPendingRenames, 0, type_, data_.data(), DWORD(data_.size()));
    else
        RegDeleteValueW(key.get(), kPendingRenames);
}

// "Nothing" covers both no dialog and a dialog without text yet, so a caller can ask again. The
// window handle is handed out only along with a result.
std::optional<DialogSeen> FindDialog(DWORD processId, HWND* found) {
    FindContext context{processId, nullptr};
    EnumWindows(FindDialogWindow, reinterpret_cast<LPARAM>(&context));
    if (!context.found) return std::nullopt;
    // A dialog is read once its text child exists.
    std::string text = ChildText(context.found);
    if (text.empty()) return std::nullopt;
    char cls[64] = "", caption[256] = "";
    GetClassNameA(context.found, cls, sizeof cls);
    GetWindowTextA(context.found, caption, sizeof caption);
    if (found) *found = context.found;
    return DialogSeen{cls, caption, text};
}

namespace {

// The send waits up to 5 s for the click to be handled; then 500 rounds of 10 ms give the dialog 5
// s more to go. A hidden dialog counts as closed.
bool ClickedAndClosed(HWND dialog, HWND button) {
    DWORD_PTR result;
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &result);
    for (int i = 0; i < 500; ++i) {
        if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return true;
        Sleep(10);
    }
    return false;
}

} // namespace

bool PressOk(HWND dialog) {
    // A form may not use the standard id for its button; then its first child of class Button is
    // taken.
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok) ok = FindWindowExA(dialog, nullptr, "Button", nullptr);
    return ClickedAndClosed(dialog, ok);
}

bool PressButton(HWND dialog, const std::string& caption) {
    HWND button = FindWindowExA(dialog, nullptr, "Button", caption.c_str());
    // Without such a button nothing is clicked and there is no wait.
    return button && ClickedAndClosed(dialog, button);
}

namespace {

// The answerer of the thread whose dialogs the hook sees.
thread_local DialogAnswerer* answerer = nullptr;
constexpr UINT kStuckAfterMs = 5000;

bool IsDialogClass(HWND wnd) {
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    return !lstrcmpA(cls, "TMessageForm") || !lstrcmpA(cls, "#32770");
}

} // namespace

// The hook covers the current thread alone and finds the object through the thread-local pointer,
// so that is set first. If the hook fails, this is reported and the object then answers nothing.
DialogAnswerer::DialogAnswerer(std::function<void(const std::string&)> onStuck)
    : onStuck_(std::move(onStuck)) {
    answerer = this;
    hook_ = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    if (!hook_) onStuck_("the dialog hook could not be installed");
}

// Watchdog timers are stopped here. A retry timer still pending finds no answerer and does no more
// than end itself.
DialogAnswerer::~DialogAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    for (const auto& [timer, dialog] : watched_)
        KillTimer(nullptr, timer);
    answerer = nullptr;
}

LRESULT CALLBACK DialogAnswerer::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    auto* self = answerer;
    // For HCBT_ACTIVATE, wParam is the window about to become active. The call is passed on in any
    // case, so the activation goes ahead.
    if (code == HCBT_ACTIVATE && self) self->Answer(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(self ? self->hook_ : nullptr, code, wParam, lParam);
}

// A dialog is read and answered once its text is there (a message box can be activated before
// it has its text): at its activation or, failing that, from a timer of the dialog's own loop.
void DialogAnswerer::Answer(HWND dialog) {
    // A dialog is activated again whenever the user or the program returns to it; the list of
    // answered handles prevents a second click.
    if (!IsDialogClass(dialog) ||
        std::find(answered_.begin(), answered_.end(), dialog) != answered_.end())
        return;
    std::string text = ChildText(dialog);
    if (text.empty()) {
        // A timer without a window is delivered by whichever message loop the thread runs, here
        // the dialog's own.
        SetTimer(nullptr, 0, 10, OnRetry);
        retry_.push_back(dialog);
        return;
    }
    answered_.push_back(dialog);
    char cls[64] = "", caption[256] = "";
    GetClassNameA(dialog, cls, sizeof cls);
    GetWindowTextA(dialog, caption, sizeof caption);
    seen_.push_back({cls, caption, text});
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok) ok = FindWindowExA(dialog, nullptr, "Button", nullptr);
    // Sending would click in the middle of the activation; a posted click waits for the dialog's
    // loop.
    PostMessageA(ok, BM_CLICK, 0, 0);
    watched_.emplace_back(SetTimer(nullptr, 0, kStuckAfterMs, OnWatchdog), dialog);
}

// One run serves all waiting dialogs: with two waiting, the first timer handles both and the
// second may find the list empty. A dialog still without text puts itself back with a new timer,
// hence the swap before the loop.
void CALLBACK DialogAnswerer::OnRetry(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto* self = answerer;
    if (!self) return;
    std::vector<HWND> waiting;
    waiting.swap(self->retry_);
    for (HWND dialog : waiting)
        if (IsWindow(dialog)) self->Answer(dialog);
}

// Timers repeat until they are killed, so this comes first. The entry is removed before onStuck_
// is called, and the text is read before the close is posted.
void CALLBACK DialogAnswerer::OnWatchdog(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto* self = answerer;
    if (!self) return;
    auto it = std::find_if(self->watched_.begin(), self->watched_.end(),
                           [&](const auto& watched) { return watched.first == timer; });
    if (it == self->watched_.end()) return;
    HWND dialog = it->second;
    self->watched_.erase(it);
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return;
    self->onStuck_("a dialog did not close after its OK: " + ChildText(dialog));
    PostMessageA(dialog, WM_CLOSE, 0, 0);
}

std::vector<std::string> DialogAnswerer::Texts() const {
    std::vector<std::string> texts;
    for (const auto& s : seen_)
        texts.push_back(s.text);
    return texts;
}

namespace {

thread_local DialogWatchdog* watchdog = nullptr;

// Closing is posted so that the windows outlast the enumeration and OnTimer can still read their
// texts for the report.
BOOL CALLBACK CloseOpenDialog(HWND wnd, LPARAM lParam) {
    if (IsDialogClass(wnd) && IsWindowVisible(wnd)) {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(wnd);
        PostMessageA(wnd, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

} // namespace

// The timer is served only while the thread runs a message loop, as a modal dialog does. A second
// watchdog on the thread would take the first one's place in the pointer.
DialogWatchdog::DialogWatchdog(std::function<void(const std::string&)> onStuck, UINT milliseconds)
    : onStuck_(std::move(onStuck)) {
    watchdog = this;
    timer_ = SetTimer(nullptr, 0, milliseconds, OnTimer);
}

DialogWatchdog::~DialogWatchdog() {
    if (timer_) KillTimer(nullptr, timer_);
    watchdog = nullptr;
}

// Fires once and is not set again, so dialogs opened later are not covered. Clearing timer_ keeps
// the destructor from killing an id that is no longer its own.
void CALLBACK DialogWatchdog::OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto* self = watchdog;
    if (!self) return;
    self->timer_ = 0;
    std::vector<HWND> closed;
    EnumThreadWindows(GetCurrentThreadId(), CloseOpenDialog, reinterpret_cast<LPARAM>(&closed));
    for (HWND dialog : closed)
        self->onStuck_("a dialog was still open, unanswered, and is closed: " + ChildText(dialog));
}

} // namespace fixture
