// Access lists: the security attributes of a new object (folder, namespace), made from an access
// list written in the system's text form (SDDL), so that the object is made with it in the same
// call; and who besides the administrators may change an existing object.
#pragma once

#include "Handles.h"
#include "Result.h"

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
    PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_.get(); }

private:
    UniqueLocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
    DWORD error_ = 0;
};

// What of a file or folder others must not be able to change.
enum class Change {
    // Renaming or deleting what the folder holds, or its list or owner: all that matters of a
    // volume's root, where users may add folders of their own beside another's.
    OfEntries,
    // Anything: its content, what it holds, its name, its list or owner.
    Any,
};

// Whether no one but the administrators can make the change, judged from the owner and the access
// list alone: the administrators are the system account, the Administrators group, the
// installer's service and the account this program runs as. An owner may always rewrite the list.
// A list that cannot be judged (none at all, entries of kinds that depend on conditions) lets
// anyone change anything; entries that deny are passed over, which may only judge too strictly.
bool OnlyAdministratorsMayChange(PSECURITY_DESCRIPTOR descriptor, Change what);
// The same for an open file or folder, read through its handle.
bool OnlyAdministratorsMayChangeFile(HANDLE file, Change what);

// Gives the open file the owner and access list of the open folder, the list protected from
// what the file's own folder would pass on: a file moved into a folder keeps its own list
// otherwise. The file's handle needs WRITE_DAC and WRITE_OWNER access.
Result<> TakeAccessListOf(HANDLE folder, HANDLE file);

} // namespace vcl
