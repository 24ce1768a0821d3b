#include "Registry.h"

#include "SysUtils.h"
#include "Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vcl {

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    return Open(key, access_, canCreate);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    constexpr REGSAM kViews = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
    return Open(key, KEY_READ | (access_ & kViews), false);
}

TRegistry MachineKey64(const std::string& key) {
    TRegistry registry(KEY_READ | KEY_WOW64_64KEY);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    registry.OpenKeyReadOnly(key);
    return registry;
}

bool TRegistry::Open(const std::string& key, REGSAM access, bool canCreate) {
    CloseKey();
    std::string relative = (!key.empty() && key[0] == '\\') ? key.substr(1) : key;
    HKEY opened = nullptr;
    lastError_ = canCreate
                     ? RegCreateKeyExA(root_, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       access, nullptr, &opened, nullptr)
                     : RegOpenKeyExA(root_, relative.c_str(), 0, access, &opened);
    if (lastError_ != ERROR_SUCCESS) return false;
    key_.reset(opened);
    return true;
}

std::string TRegistry::ReadString(const std::string& name) {
    return Narrow(ReadWideString(Widen(name)));
}

std::wstring TRegistry::ReadWideString(const std::wstring& name) {
    return key_ ? vcl::ReadWideString(key_.get(), name) : std::wstring();
}

std::wstring ReadWideString(HKEY key, const std::wstring& name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return {};
    std::vector<wchar_t> data;
    LONG result;
    // The value may grow between the two queries; then the size asked for again is used.
    for (int attempt = 0; attempt < 4; ++attempt) {
        data.assign(size / sizeof(wchar_t) + 2, L'\0');
        DWORD got = size;
        result = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &got);
        if (result == ERROR_MORE_DATA) {
            size = got;
            continue;
        }
        size = got;
        break;
    }
    if (result != ERROR_SUCCESS)
        throw ERegistryException(Format("Konnte Daten für '%s' nicht holen", Narrow(name).c_str()));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(Format("Ungültiger Datentyp für '%s'", Narrow(name).c_str()));
    // Stored strings need not end in a NUL (nor have an even size): never read past what was
    // returned.
    return std::wstring(data.data(), wcsnlen(data.data(), size / sizeof(wchar_t)));
}

} // namespace vcl

namespace vcl {

std::wstring TRegistry::ReadExpandedString(const std::wstring& name) {
    if (!key_) return {};
    // RegGetValue puts the variables of a REG_EXPAND_SZ value in, after which it passes as
    // REG_SZ, and always ends the text; the size it asks for first may not yet count what the
    // variables add.
    constexpr DWORD kFlags = RRF_RT_REG_SZ;
    std::wstring text(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD size = DWORD(text.size() * sizeof(wchar_t));
        LONG result =
            RegGetValueW(key_.get(), nullptr, name.c_str(), kFlags, nullptr, text.data(), &size);
        if (result == ERROR_SUCCESS) {
            text.resize(wcsnlen(text.c_str(), text.size()));
            return text;
        }
        if (result != ERROR_MORE_DATA) break;
        text.assign(size / sizeof(wchar_t) + 1, L'\0');
    }
    return {};
}

std::vector<std::wstring> TRegistry::GetKeyNames() {
    return key_ ? KeyNames(key_.get()) : std::vector<std::wstring>();
}

std::vector<std::wstring> KeyNames(HKEY key) {
    std::vector<std::wstring> names;
    // A key name has at most 255 characters.
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        LONG result = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

std::vector<TextValue> TRegistry::ReadTextValues() {
    return key_ ? TextValues(key_.get()) : std::vector<TextValue>();
}

std::vector<TextValue> TextValues(HKEY key) {
    std::vector<TextValue> values;
    // A value name has at most 16383 characters; the data of a value as long as it needs.
    std::wstring name(16384, L'\0');
    std::vector<wchar_t> data(1024);
    for (DWORD i = 0, attempts = 0;;) {
        DWORD nameLength = DWORD(name.size()), type = REG_NONE;
        DWORD size = DWORD(data.size() * sizeof(wchar_t));
        LONG result = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.data()), &size);
        // A value that keeps growing while it is read is passed over after a few tries.
        if (result == ERROR_MORE_DATA && ++attempts < 4) {
            data.resize(std::max<size_t>(data.size() * 2, size / sizeof(wchar_t) + 1));
            continue;
        }
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
        ++i;
        attempts = 0;
        if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        // Stored strings need not end in a NUL: never read past what was returned.
        values.push_back({std::wstring(name.data(), nameLength),
                          std::wstring(data.data(), wcsnlen(data.data(), size / sizeof(wchar_t))),
                          type});
    }
    return values;
}

std::vector<REGSAM> MachineViews() {
    BOOL wow64 = FALSE;
    if (sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64))
        return {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    return {0};
}

Result<UniqueKey> OpenKeyAsItself(HKEY parent, const std::wstring& name, REGSAM access) {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, access, &key);
    if (error != ERROR_SUCCESS) return Result<UniqueKey>::Failure(DWORD(error));
    return UniqueKey(key);
}

namespace {

// A key opened as itself is a symbolic link when it holds the link's target.
bool IsLink(HKEY key) {
    DWORD type = REG_NONE;
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           type == REG_LINK;
}

} // namespace

Result<> DeleteKeyTree(HKEY key, REGSAM view) {
    if (IsLink(key)) return Result<>::Failure(ERROR_CANT_ACCESS_FILE);
    for (const std::wstring& name : KeyNames(key)) {
        Result<UniqueKey> child = OpenKeyAsItself(key, name, KEY_READ | view);
        if (!child) return Result<>::Failure(child.Error());
        if (Result<> deleted = DeleteKeyTree(child->get(), view); !deleted) return deleted;
    }
    // An empty name is the key held, not whatever its name leads to by now.
    return Result<>::Of(DWORD(RegDeleteKeyExW(key, L"", view, 0)));
}

} // namespace vcl
