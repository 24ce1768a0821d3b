// The security attributes of a new object (folder, namespace), made from an access list written
// in the system's text form (SDDL), so that the object is made with it in the same call.
#pragma once

#include "Handles.h"

namespace vcl {

class AccessList {
public:
    explicit AccessList(const wchar_t* sddl);
    AccessList(const AccessList&) = delete;
    AccessList& operator=(const AccessList&) = delete;

    // False when the text was refused; Error() then tells why.
    explicit operator bool() const { return bool(descriptor_); }
    DWORD Error() const { return error_; }
    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

private:
    UniqueLocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
    DWORD error_ = 0;
};

} // namespace vcl
