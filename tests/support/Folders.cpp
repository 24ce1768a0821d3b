/*
 * Makes, inspects and removes real folders for tests by two routes: Win32 calls for ordinary
 * files, and shell commands run by the harness for links, write permission and tree removal. Paths
 * for the second route pass through UnixPath and ShellQuoted into RunHostShell, which leaves a
 * script for the harness, waits for its status file and turns a failure into an exception. The
 * fresh-folder helpers build on both, clearing leftovers through the host before creating the
 * folder through Win32.
 */
#include "Folders.h"

#include "Steps.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace fixture {

std::string KnownFolder(const KNOWNFOLDERID& id) {
    // The shell allocates the path and leaves freeing it to the caller even when the call fails;
    // CoTaskMemFree accepts the null that is left if nothing was allocated.
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) result = vcl::Narrow(path);
    CoTaskMemFree(path);
    return result;
}

std::string ShortForm(const std::string& path) {
    // The lambda passes on the API's own return value: the copied length, the size needed when the
    // buffer is too small, or 0 on failure.
    return vcl::Narrow(vcl::GrownText([&](wchar_t* buffer, DWORD size) {
        return GetShortPathNameW(vcl::Widen(path).c_str(), buffer, size);
    }));
}

std::vector<std::string> HelperFolders() {
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    std::string temp = std::string(windows, length) + "\\Temp";
    std::vector<std::string> folders;
    // rfind with position 0 tests only the start of the name. A missing Temp folder gives no
    // entries and so an empty result.
    for (const std::string& name : Entries(temp))
        if (name.rfind("TorvelUninstall-", 0) == 0) folders.push_back(temp + "\\" + name);
    return folders;
}

std::vector<std::string> NewHelperFolders(const std::vector<std::string>& before) {
    std::vector<std::string> made;
    // With A in before and A and B there now, the result is B; a folder that has gone since is not
    // reported. Both lists spell paths the same way, so plain string comparison is enough.
    for (const std::string& folder : HelperFolders())
        if (std::find(before.begin(), before.end(), folder) == before.end()) made.push_back(folder);
    return made;
}

bool Exists(const std::string& path) {
    // True for folders as well as files; a path whose attributes cannot be read counts as absent.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

std::string UnixPath(const std::string& windowsPath) {
    using Convert = char*(CDECL*)(const WCHAR*);
    // Wine's kernel32 exports this function and the one of Windows does not, so it is looked up at
    // run time; without it the result is empty.
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    // One wide character per byte plus the NUL is enough, since a code page character takes at
    // least one byte.
    std::wstring wide(windowsPath.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), int(wide.size()));
    char* unix = convert ? convert(wide.c_str()) : nullptr;
    std::string result = unix ? unix : "";
    // Wine allocates the returned name on the process heap and the caller has to free it, here
    // after it was copied into result.
    if (unix) HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// Between single quotes the shell takes everything literally except the quote itself, which has to
// close the string, appear escaped and reopen it: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The folder in which the harness that started the tests (tools/wine-run) takes host commands.
std::string HostCommandFolder() {
    char folder[MAX_PATH] = "";
    // 0 means unset or empty. If the value does not fit, the call returns the size needed, which
    // is at least the buffer's size, so a cut-off path is not used.
    DWORD length = GetEnvironmentVariableA("TORVEL_HOST_COMMANDS", folder, sizeof folder);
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
    // The process id separates test programs running side by side, the counter the calls within
    // one: process 312 starts with 312-0.sh, then 312-1.sh.
    static std::atomic<int> counter{0};
    std::string base = HostCommandFolder() + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter++);
    // The script below runs the command in a subshell, so an exit in the command ends only that
    // subshell and the status is still written.
    std::string script = base + ".sh", status = base + ".status", errors = base + ".err";
    // The status is written under another name and renamed, so that it is read only once whole.
    std::string text = "(\n" + command + "\n) 2>" + ShellQuoted(UnixPath(errors)) + "\necho $? >" +
                       ShellQuoted(UnixPath(status) + ".tmp") + "\nmv " +
                       ShellQuoted(UnixPath(status) + ".tmp") + " " +
                       ShellQuoted(UnixPath(status)) + "\n";
    std::string written = base + ".new";
    bool complete = false;
    {
        // The block closes the file before the rename: it is opened without sharing, so MoveFileA
        // would fail while the handle is open.
        vcl::UniqueFile file(
            CreateFileA(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD size = 0;
        complete = file && WriteFile(file.get(), text.data(), DWORD(text.size()), &size, nullptr) &&
                   size == text.size();
    }
    if (!complete || !MoveFileA(written.c_str(), script.c_str())) {
        DeleteFileA(written.c_str());
        throw std::runtime_error("host script not handed over: " + script);
    }
    // The status file comes last, so once it exists the error file is complete too.
    bool finished = WaitFor([&] { return Exists(status); }, 60000);
    std::string code = FileContent(status), said = FileContent(errors);
    // The files go before either exception is thrown, so a failed command does not leave them in
    // the harness's folder.
    for (const std::string& file : {status, errors, script})
        DeleteFileA(file.c_str());
    if (!finished) throw std::runtime_error("host shell did not finish within 60 s: " + command);
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r'))
        code.pop_back();
    // An empty code, from a status file that could not be read, counts as a failure too.
    if (code != "0")
        throw std::runtime_error("host command failed with exit status " + code + ": " + command +
                                 (said.empty() ? "" : "\n" + said));
}

std::string FreshFolder(const std::string& name) {
    char temp[MAX_PATH];
    // The path returned ends in a backslash, so the folder name follows without one.
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "torvel-tests";
    MakeFolder(root);
    std::string folder = root + "\\" + name;
    RemoveTree(folder);
    // Creating a folder that exists fails, so success here also proves that the old tree is gone
    // and the folder is empty.
    RequireDone(CreateDirectoryA(folder.c_str(), nullptr), "making the fresh folder " + folder);
    return folder;
}

std::string FreshFolderOfThisTest() {
    // Works only while a test runs; outside one current_test_info() is null. The suite's name is
    // left out, so tests of the same name in two suites use the same folder.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return FreshFolder(name);
}

void RemoveTree(const std::string& windowsPath) {
    std::string unix = UnixPath(windowsPath);
    // Keeps an empty result, from a path that could not be converted, and the host's root "/" away
    // from rm -rf; in both cases nothing is removed.
    if (unix.size() > 1) RunHostShell("rm -rf " + ShellQuoted(unix));
}

void MakeSymbolicLink(const std::string& target, const std::string& linkPath) {
    RunHostShell("ln -s " + ShellQuoted(UnixPath(target)) + " " + ShellQuoted(UnixPath(linkPath)));
}

void MakeSymbolicLinkNamed(const std::string& target, const std::string& folder,
                           const std::string& utf8Name) {
    // Only the folder goes through UnixPath, which converts from the ANSI code page; the name is
    // appended as its UTF-8 bytes.
    RunHostShell("ln -s " + ShellQuoted(UnixPath(target)) + " " +
                 ShellQuoted(UnixPath(folder) + "/" + utf8Name));
}

std::string ThroughDriveZ(const std::string& windowsPath) {
    if (UnixPath("Z:\\") != "/") return {};
    // The output goes beside the folder, not into it, so the folder's contents stay as they were.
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

void ServeAsHost(const std::string& host, const std::string& folder) {
    // WINEPREFIX stands in double quotes for the host's shell to expand, and the quoted host name
    // joins on as part of the same word. With -n an existing link to a folder is replaced; without
    // it the new link would land inside that folder.
    RunHostShell("mkdir -p \"$WINEPREFIX/dosdevices/unc\" && ln -sfn " +
                 ShellQuoted(UnixPath(folder)) + " \"$WINEPREFIX/dosdevices/unc/\"" +
                 ShellQuoted(host));
}

void StopServingAsHost(const std::string& host) {
    RunHostShell("rm -f \"$WINEPREFIX/dosdevices/unc/\"" + ShellQuoted(host));
}

void MakeFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return;
    // A folder that is already there counts as made, but a file of that name does not, so the
    // attributes have to decide.
    DWORD attributes = GetFileAttributesA(path.c_str());
    bool isFolder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    RequireDone(GetLastError() == ERROR_ALREADY_EXISTS && isFolder, "making the folder " + path);
}

void MakeFile(const std::string& path, const std::string& content) {
    vcl::UniqueFile file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    RequireDone(bool(file), "making the file " + path);
    DWORD written = 0;
    // A short write counts as a failure too.
    RequireDone(WriteFile(file.get(), content.data(), DWORD(content.size()), &written, nullptr) &&
                    written == content.size(),
                "writing the file " + path);
}

std::string FileContent(const std::string& path) {
    // Sharing all access lets the file be read while another process writes, renames or deletes
    // it.
    vcl::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with 0 bytes: 10000 bytes arrive as 4096, 4096 and
    // 1808, then 0 ends the loop.
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    vcl::UniqueFind find(FindFirstFileA((folder + "\\*.*").c_str(), &data));
    if (!find) return names;
    // FindFirstFileA has already filled in the first entry, so it is handled before the next is
    // asked for.
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.get(), &data));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

std::string FullPath(const std::string& path) {
    return vcl::Narrow(vcl::FullPathName(vcl::Widen(path)));
}

std::string QuotedFullPath(const std::string& path) {
    return "\"" + FullPath(path) + "\"";
}

std::string FreshFolderOutsideProfiles(const std::string& name) {
    std::string root = KnownFolder(FOLDERID_ProgramData) + "\\torvel-tests";
    // On later runs the root exists already and this call fails without effect.
    CreateDirectoryA(root.c_str(), nullptr);
    std::string folder = root + "\\" + name;
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

} // namespace fixture
