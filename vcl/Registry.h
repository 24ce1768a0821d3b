// TRegistry: one open registry key at a time, closed with the accessor.
#pragma once

#include "Handles.h"
#include "SysUtils.h"

#include <string>

namespace vcl {

class TRegistry {
public:
    void SetRootKey(HKEY root);
    // Opens a key below the root for full access, creating it first when canCreate is set;
    // returns whether it succeeded. Keys are read in the 32-bit view the shipped program has.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey() { key_.reset(); }
    // The text of a REG_SZ or REG_EXPAND_SZ value up to its first NUL, unexpanded; empty when the
    // value is missing or empty or no key is open. Raises ERegistryException for another type
    // or when the data cannot be fetched.
    std::string ReadString(const std::string& name);

private:
    HKEY root_ = HKEY_CURRENT_USER;
    UniqueKey key_;
};

} // namespace vcl
