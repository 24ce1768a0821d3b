/*
 * Cuts, joins and compares paths as text, with the backslash as the only separator, and asks the
 * system only for full and long names. An empty result from those lookups means failure, and the
 * callers here then fall back on the path they had or pass the emptiness on. The long name is
 * looked up through the prefixed form, which is taken off again at the end.
 */
#include "Paths.h"

#include "Text.h"

namespace vcl {

bool LiesIn(std::wstring_view path, std::wstring_view folder) {
    return !folder.empty() && path.size() >= folder.size() &&
           SameText(path.substr(0, folder.size()), folder) &&
           (path.size() == folder.size() || path[folder.size()] == L'\\');
}

bool IsDrivePath(std::wstring_view path) {
    // Clearing bit 0x20 turns "c" (0x63) into "C" (0x43), so one range covers both cases.
    wchar_t letter = path.empty() ? L'\0' : wchar_t(path[0] & ~0x20);
    return path.size() >= 3 && letter >= L'A' && letter <= L'Z' && path[1] == L':' &&
           path[2] == L'\\';
}

std::wstring JoinPath(const std::wstring& folder, std::wstring_view name) {
    return ExcludeTrailingBackslash(folder) + L"\\" + std::wstring(name);
}

std::wstring ExcludeTrailingBackslash(std::wstring path) {
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

std::wstring ExtractFileDir(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring ExtractFilePath(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring ExtractFileName(const std::wstring& path) {
    // Without a backslash, npos + 1 wraps to 0 and the whole path is the name.
    return path.substr(path.find_last_of(L'\\') + 1);
}

std::wstring FullPathName(const std::wstring& path) {
    if (path.empty()) return {};
    return GrownText([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
}

// The UNC form is tested first because it also begins with "\\?\": cutting only four characters
// from "\\?\UNC\s\x" would leave the relative path "UNC\s\x".
std::wstring WithoutLongPrefix(const std::wstring& path) {
    // The system takes the device's name "UNC" in any case.
    if (SameText(std::wstring_view(path).substr(0, 8), L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

std::wstring ExtendedLengthPath(const std::wstring& path) {
    // The plain form's limit, less room for a file name of 8.3 characters that some calls add.
    constexpr size_t kPlainLimit = MAX_PATH - 12;
    // The limit is 248, and it is the given text that is measured: a short relative path comes
    // back unchanged even when its full path is long.
    if (path.size() < kPlainLimit || path.rfind(L"\\\\?\\", 0) == 0 ||
        path.rfind(L"\\\\.\\", 0) == 0)
        return path;
    std::wstring full = FullPathName(path);
    return full.empty() ? path : VerbatimPath(full);
}

std::wstring VerbatimPath(const std::wstring& fullPath) {
    if (fullPath.rfind(L"\\\\?\\", 0) == 0 || fullPath.rfind(L"\\\\.\\", 0) == 0) return fullPath;
    // Tested after the prefixed forms, which begin with two backslashes as well.
    if (fullPath.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + fullPath.substr(2);
    return L"\\\\?\\" + fullPath;
}

std::wstring LongFullPath(const std::wstring& path) {
    std::wstring full = FullPathName(path);
    if (full.empty()) return full;
    std::wstring extended = ExtendedLengthPath(full);
    std::wstring expanded = GrownText([&](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(extended.c_str(), buffer, size);
    });
    // A path whose last parts do not exist keeps the form it was given.
    return WithoutLongPrefix(expanded.empty() ? full : expanded);
}

} // namespace vcl
