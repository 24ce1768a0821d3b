/*
 * Opens one key below a root handle and reads text values from it. A successful OpenKey hands its
 * handle to key_, which ReadString then queries; a failed one leaves the key opened before in
 * place. Changing the root closes the key, so OpenKey has to follow before a value can be read.
 */
#include "Registry.h"

#include <cstring>
#include <vector>

namespace vcl {

namespace {

constexpr REGSAM kAccess = KEY_ALL_ACCESS | KEY_WOW64_32KEY;

} // namespace

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // Subkey names are relative to the root handle, so one leading backslash is dropped:
    // "\Software\X" opens "Software\X".
    std::string relative = (!key.empty() && key[0] == '\\') ? key.substr(1) : key;
    HKEY opened = nullptr;
    LONG result = canCreate
                      ? RegCreateKeyExA(root_, relative.c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, kAccess, nullptr, &opened, nullptr)
                      : RegOpenKeyExA(root_, relative.c_str(), 0, kAccess, &opened);
    if (result != ERROR_SUCCESS) return false;
    key_.reset(opened);
    return true;
}

std::string TRegistry::ReadString(const std::string& name) {
    if (!key_) return {};
    DWORD type = 0, size = 0;
    // Without a buffer this asks for the size alone. A size of zero returns here, before the type
    // is checked.
    if (RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return {};
    std::vector<char> data;
    LONG result;
    // The value may grow between the two queries; then the size asked for again is used.
    for (int attempt = 0; attempt < 4; ++attempt) {
        data.assign(size_t(size) + 1, '\0');
        // The call overwrites got: with the bytes stored on success, with the bytes needed on
        // ERROR_MORE_DATA.
        DWORD got = size;
        result = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &got);
        if (result == ERROR_MORE_DATA) {
            size = got;
            continue;
        }
        size = got;
        break;
    }
    // Four answers of ERROR_MORE_DATA in a row end here too.
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format("Konnte Daten für '%s' nicht holen", name.c_str()));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(Format("Ungültiger Datentyp für '%s'", name.c_str()));
    // Stored strings need not end in a NUL: never read past what was returned.
    return std::string(data.data(), strnlen(data.data(), size));
}

} // namespace vcl
