#include "SysUtils.h"

#include "Handles.h"

#include <windows.h>
#include <winternl.h>

#include <cstdarg>
#include <stdio.h>

namespace vcl {

std::string InOutErrorText(unsigned long code) {
    switch (code) {
    case 2:
        return "Datei nicht gefunden";
    case 3:
        return "Ungültiger Dateiname";
    case 4:
        return "Zu viele Dateien geöffnet";
    case 5:
        return "Dateizugriff verweigert";
    case 100:
        return "Lesen nach Dateiende (EOF)";
    case 101:
        return "Kapazität der Diskette/Festplatte erschöpft";
    case 106:
        return "Ungültige numerische Eingabe";
    default:
        return Format("I/O-Fehler %lu", code);
    }
}

EInOutError::EInOutError(unsigned long code) : Exception(InOutErrorText(code)), code_(code) {}

std::string Format(const char* format, ...) {
    // The system's own formatting (msvcrt), not the C99 one of the tool chain, which would bring
    // its floating-point conversions into a program that prints no number with a fraction.
    va_list args;
    va_start(args, format);
    int length = _vscprintf(format, args);
    va_end(args);
    if (length <= 0) return {};
    std::string text(size_t(length) + 1, '\0');
    va_start(args, format);
    _vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(size_t(length));
    return text;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    if (utf8.empty()) return {};
    int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         int(utf8.size()), nullptr, 0);
    if (wideLength == 0) throw Exception("Text ist kein gültiges UTF-8");
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), wideLength);
    // Without best fit, a character the code page lacks is an error, not a look-alike ("ā" is
    // not "a").
    BOOL lossy = FALSE;
    int length = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr,
                                     0, nullptr, &lossy);
    std::string ansi(length, '\0');
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, ansi.data(), length,
                        nullptr, nullptr);
    if (lossy) throw Exception("Text enthält Zeichen außerhalb von Codepage 1252");
    return ansi;
}

namespace {

// The name the system gives an open file or folder, every link that the open followed resolved:
// "\??\C:\dir\file" under Wine, "\Device\HarddiskVolume2\dir\file" on Windows. One query
// through the handle; the drive-letter form (GetFinalPathNameByHandle) would search every drive
// letter on each call under Wine. Empty when the query fails.
std::wstring ObjectName(HANDLE file) {
    alignas(UNICODE_STRING) char small[1024];
    std::string large;
    void* buffer = small;
    ULONG size = sizeof small, needed = 0;
    NTSTATUS status = NtQueryObject(file, ObjectNameInformation, buffer, size, &needed);
    if (status != 0 && needed > size) {
        large.resize(needed);
        buffer = large.data();
        size = needed;
        status = NtQueryObject(file, ObjectNameInformation, buffer, size, &needed);
    }
    if (status != 0) return {};
    const auto* name = static_cast<const UNICODE_STRING*>(buffer);
    return std::wstring(name->Buffer, name->Length / sizeof(WCHAR));
}

std::wstring FinalPathWide(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length =
        GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length);
        length = GetFinalPathNameByHandleW(file, path.data(), length, FILE_NAME_NORMALIZED);
    }
    path.resize(length < path.size() ? length : 0);
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

std::wstring Widened(const std::string& ansi) {
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), length);
    return wide;
}

// Text in the ANSI code page, as the system's "A" functions give it ("?" for what it lacks).
std::string Narrowed(const std::wstring& wide) {
    int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), ansi.data(), length, nullptr,
                        nullptr);
    return ansi;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring EntryName(const std::string& folderObject, const std::wstring& name) {
    std::wstring folder = Widened(folderObject);
    return folder + (folder.back() == L'\\' ? L"" : L"\\") + name;
}

// The guard of every deletion: the file, opened as the entry itself, must be named by the system
// as that entry directly in the folder. A link's own name (Windows) or its target (Wine) must
// resolve to the entry, so a link that leads anywhere else is left alone.
bool DeleteIfNamed(HANDLE file, const std::wstring& expected) {
    if (lstrcmpiW(ObjectName(file).c_str(), expected.c_str()) != 0) return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

std::string ResolvedPath(const std::string& path) {
    UniqueFile file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? Narrowed(FinalPathWide(file.get())) : std::string();
}

std::string ObjectPath(const std::string& path) {
    UniqueFile file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? Narrowed(ObjectName(file.get())) : std::string();
}

bool DeleteFileInside(const std::string& folderObject, const std::string& path,
                      const std::string& name) {
    // Opened for deletion as DeleteFile would, but not deleted before the check.
    UniqueFile file(CreateFileA(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file && !folderObject.empty() &&
           DeleteIfNamed(file.get(), EntryName(folderObject, Widened(name)));
}

bool DeleteListedFileByWideName(const std::string& folder, const std::string& folderObject,
                                const std::string& listedName) {
    if (folderObject.empty()) return false;
    std::wstring wideFolder = Widened(folder) + L"\\";
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW((wideFolder + L"*").c_str(), &entry));
    if (!find) return false;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            Narrowed(entry.cFileName) != listedName)
            continue;
        UniqueFile file(CreateFileW((wideFolder + entry.cFileName).c_str(), DELETE, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file && DeleteIfNamed(file.get(), EntryName(folderObject, entry.cFileName)))
            return true;
    } while (FindNextFileW(find.get(), &entry));
    return false;
}

std::string ExcludeTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

void RemoveDirChecked(const std::string& path) {
    if (!RemoveDirectoryA(path.c_str())) throw EInOutError(GetLastError());
}

void* SystemProcedure(const char* library, const char* name) {
    HMODULE module = LoadLibraryExA(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without update KB2533623 knows no search flags and refuses them: there the
    // library is named by its full path in the system folder, and its own dependencies are
    // looked for beside it first.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
        char system[MAX_PATH];
        UINT length = GetSystemDirectoryA(system, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            module = LoadLibraryExA((std::string(system, length) + "\\" + library).c_str(), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

} // namespace vcl
