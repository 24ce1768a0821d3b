#include "FolderGuard.h"

#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

#include <windows.h>

#include <vector>

namespace {

// The path with "." and ".." resolved, without a trailing backslash; empty when it has none.
std::string Normalized(const std::string& path) {
    if (path.empty()) return {};
    std::string full(MAX_PATH, '\0');
    DWORD length = GetFullPathNameA(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameA(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    }
    full.resize(length < full.size() ? length : 0);
    return vcl::ExcludeTrailingBackslash(full);
}

bool IsDriveForm(const std::string& path) {
    char drive = path.empty() ? '\0' : path[0];
    bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    return letter && path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

// The components of "\\server\share\...", none of them empty; nothing for another form or for
// the device namespaces "\\?\" and "\\.\".
std::vector<std::string> UncComponents(const std::string& path) {
    if (path.rfind("\\\\", 0) != 0) return {};
    std::vector<std::string> parts;
    size_t start = 2;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end == start && end != path.size()) return {};
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty() || parts[0] == "?" || parts[0] == ".") return {};
    return parts;
}

// At least one folder below the drive's root or the share.
bool NamesFolderBelowRoot(const std::string& normalized) {
    if (IsDriveForm(normalized)) return normalized.size() > 3;
    return UncComponents(normalized).size() >= 3;
}

bool SameOrContains(const std::string& candidate, const std::string& folder) {
    if (folder.empty() || candidate.size() > folder.size()) return false;
    if (candidate.size() < folder.size() && folder[candidate.size()] != '\\') return false;
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, candidate.data(),
                          int(candidate.size()), folder.data(),
                          int(candidate.size())) == CSTR_EQUAL;
}

std::string FromBuffer(UINT(WINAPI* get)(LPSTR, UINT)) {
    char buffer[MAX_PATH];
    UINT length = get(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string RegistryText(HKEY root, const char* keyName, const char* value) {
    HKEY raw = nullptr;
    // The 64-bit view: a 32-bit program would not see the 64-bit Program Files otherwise.
    if (RegOpenKeyExA(root, keyName, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS)
        return {};
    vcl::UniqueKey key(raw);
    char buffer[MAX_PATH * 2];
    DWORD size = sizeof buffer;
    // A REG_EXPAND_SZ value comes expanded, and so passes as REG_SZ.
    if (RegGetValueA(key.get(), nullptr, value, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return {};
    return buffer;
}

std::string EnvironmentText(const char* name) {
    char buffer[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::vector<std::string> ProtectedFolders() {
    constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    constexpr const char* kShellFolders =
        "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS";
    std::vector<std::string> folders = {
        FromBuffer(GetWindowsDirectoryA),
        FromBuffer(GetSystemDirectoryA),
        FromBuffer(GetSystemWow64DirectoryA),
        RegistryText(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir"),
        RegistryText(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir (x86)"),
        RegistryText(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramW6432Dir"),
        EnvironmentText("USERPROFILE"),
        RegistryText(HKEY_CURRENT_USER, kShellFolders, "Programs"),
    };
    for (auto& folder : folders)
        folder = Normalized(folder);
    return folders;
}

bool TouchesProtectedFolder(const std::string& normalized,
                            const std::vector<std::string>& protectedFolders) {
    for (const auto& folder : protectedFolders)
        if (SameOrContains(normalized, folder)) return true;
    return false;
}

} // namespace

bool IsFullFolderPath(const std::string& path) {
    if (!IsDriveForm(path) && UncComponents(path).size() < 2) return false;
    return NamesFolderBelowRoot(Normalized(path));
}

bool IsUsableProgramFolder(const std::string& path) {
    if (!IsFullFolderPath(path)) return false;
    auto protectedFolders = ProtectedFolders();
    if (TouchesProtectedFolder(Normalized(path), protectedFolders)) return false;
    std::string resolved = vcl::ResolvedPath(path);
    return resolved.empty() || (NamesFolderBelowRoot(Normalized(resolved)) &&
                                !TouchesProtectedFolder(Normalized(resolved), protectedFolders));
}
