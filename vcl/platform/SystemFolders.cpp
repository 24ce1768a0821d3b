/*
 * Each function wraps one Windows call in a lambda for GrownText, which owns the buffer and
 * retries once.
 */
#include "SystemFolders.h"

#include "Text.h"

#include <windows.h>

namespace vcl {

std::wstring TempFolder() {
    return GrownText([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
}

std::wstring WindowsFolder() {
    return GrownText(
        [](wchar_t* buffer, DWORD size) { return GetSystemWindowsDirectoryW(buffer, size); });
}

std::wstring SystemFolder() {
    return GrownText([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
}

// An unset variable and one set to nothing both come back empty.
std::wstring EnvironmentVariable(const wchar_t* name) {
    return GrownText(
        [&](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(name, buffer, size); });
}

std::wstring ExpandEnvironment(const std::wstring& text) {
    return GrownText([&](wchar_t* buffer, DWORD size) {
        // With 260 characters of room, a returned 260 means 259 fitted, while 261 is passed on
        // unchanged and makes GrownText retry.
        DWORD length = ExpandEnvironmentStringsW(text.c_str(), buffer, size);
        // The count includes the terminating NUL.
        return length == 0 ? 0 : length - 1 < size ? length - 1 : length;
    });
}

} // namespace vcl
