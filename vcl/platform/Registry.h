// TRegistry: one open registry key at a time, closed with the accessor.
#pragma once

#include "Handles.h"
#include "Result.h"
#include "SysUtils.h"

#include <string>
#include <vector>

namespace vcl {

// A value that holds text (REG_SZ or REG_EXPAND_SZ), up to its first NUL, as stored.
struct TextValue {
    std::wstring name;
    std::wstring text;
    DWORD type;
};

class TRegistry {
public:
    // Keys are opened with the given rights, in the view the flags name; by default full access
    // in the 32-bit view the shipped program has.
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS | KEY_WOW64_32KEY) : access_(access) {}

    void SetRootKey(HKEY root);
    // Opens a key below the root, creating it first when canCreate is set; returns whether it
    // succeeded, and LastError() the system's error when it did not.
    bool OpenKey(const std::string& key, bool canCreate);
    // Opens a key for reading only, in the same view.
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey() { key_.reset(); }
    LONG LastError() const { return lastError_; }
    // The text of a REG_SZ or REG_EXPAND_SZ value up to its first NUL, unexpanded; empty when the
    // value is missing or empty or no key is open. Raises ERegistryException for another type
    // or when the data cannot be fetched.
    std::string ReadString(const std::string& name);
    // The same in wide characters, as stored: no character is lost to the code page.
    std::wstring ReadWideString(const std::wstring& name);
    // The text of a REG_SZ or REG_EXPAND_SZ value in wide characters, the environment's variables
    // put in; empty when the value is missing, of another type or no key is open.
    std::wstring ReadExpandedString(const std::wstring& name);
    // The names of the open key's subkeys.
    std::vector<std::wstring> GetKeyNames();
    // Every value of the open key that holds text, see TextValues.
    std::vector<TextValue> ReadTextValues();

private:
    bool Open(const std::string& key, REGSAM access, bool canCreate);

    REGSAM access_;
    LONG lastError_ = ERROR_SUCCESS;
    HKEY root_ = HKEY_CURRENT_USER;
    UniqueKey key_;
};

// A key of the machine opened for reading in the 64-bit view, which a 32-bit program does not
// see otherwise (the 64-bit Program Files, every user's profile); no key is open when it cannot
// be opened, so its values read as empty.
TRegistry MachineKey64(const std::string& key);

// The views of the machine's registry, which hold different keys below SOFTWARE: the 64-bit and
// the 32-bit one (KEY_WOW64_64KEY, KEY_WOW64_32KEY) on a 64-bit system, the only one (0) on a
// 32-bit system, where asking for either view gives that one.
std::vector<REGSAM> MachineViews();

// What TRegistry reads, from a key held open: its subkeys' names, and the text of a REG_SZ or
// REG_EXPAND_SZ value as ReadWideString gives it (raising as it does).
std::vector<std::wstring> KeyNames(HKEY key);
std::wstring ReadWideString(HKEY key, const std::wstring& name);
// Every value of a key held open that holds text, in the key's order, each name read with its
// text: one question to the system a value, where the names and then each value would take
// three. Values of other types are passed over.
std::vector<TextValue> TextValues(HKEY key);

// The subkey called name of a key held open, opened as itself: where a symbolic link stands,
// the link is opened and not followed, so that nothing read or deleted through the handle lies
// elsewhere.
Result<UniqueKey> OpenKeyAsItself(HKEY parent, const std::wstring& name, REGSAM access);

// Deletes a key opened as itself and every key below it, each opened as itself through the one
// above it: the deletion stays inside the key whatever names change meanwhile. A symbolic link
// is never followed; one found stops the deletion with ERROR_CANT_ACCESS_FILE, since deleting
// it by handle could follow it on Windows. The handle needs KEY_READ, the view is the one it was
// opened in.
Result<> DeleteKeyTree(HKEY key, REGSAM view);

} // namespace vcl
