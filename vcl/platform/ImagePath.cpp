#include "ImagePath.h"

#include "Text.h"

namespace vcl {

std::wstring ProcessImagePath(HANDLE process, ImageName form) {
    const DWORD flags = form == ImageName::Native ? PROCESS_NAME_NATIVE : 0;
    return GrownText([&](wchar_t* buffer, DWORD size) -> DWORD {
        // This one says nothing of the size it needs: too small, it fails.
        DWORD length = size;
        if (QueryFullProcessImageNameW(process, flags, buffer, &length)) return length;
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER && size < 32768 ? 32768 : 0;
    });
}

std::wstring ModuleFileName() {
    // This one does not say what size it needs: it fills the buffer and cuts the name off.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

} // namespace vcl
