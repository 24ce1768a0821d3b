#include "VersionInfo.h"

#include "SysUtils.h"

#include <windows.h>

#include <cstring>

namespace vcl {

std::string ProgramFileVersion() {
    // The resource starts with its length, value length and type (three WORDs), the key
    // "VS_VERSION_INFO" with its NUL, padding to 32 bits, then the fixed part. Read from the
    // resource itself: the version library would be loaded for one number.
    constexpr size_t kFixedInfoOffset = (3 * sizeof(WORD) + sizeof(L"VS_VERSION_INFO") + 3) & ~3u;
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    if (!found) return {};
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    if (!data || SizeofResource(nullptr, found) < kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO))
        return {};
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, data + kFixedInfoOffset, sizeof info);
    if (info.dwSignature != VS_FFI_SIGNATURE) return {};
    return Format("%u.%u.%u.%u", unsigned(HIWORD(info.dwFileVersionMS)),
                  unsigned(LOWORD(info.dwFileVersionMS)), unsigned(HIWORD(info.dwFileVersionLS)),
                  unsigned(LOWORD(info.dwFileVersionLS)));
}

} // namespace vcl
