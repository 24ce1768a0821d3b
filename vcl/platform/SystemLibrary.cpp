#include "SystemLibrary.h"

#include "Paths.h"
#include "SystemFolders.h"
#include "Text.h"

#include <windows.h>

namespace vcl {

void* SystemProcedure(const char* library, const char* name) {
    std::wstring file = Widen(library);
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 without update KB2533623 knows no search flags and refuses them: there the
    // library is named by its full path in the system folder, and its own dependencies are
    // looked for beside it first.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
        std::wstring system = SystemFolder();
        if (!system.empty())
            module = LoadLibraryExW(JoinPath(system, file).c_str(), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

} // namespace vcl
