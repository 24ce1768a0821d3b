// A mutex that every process of the machine, in every session, finds by its name, and the
// namespace that name lives in.
#pragma once

#include "Handles.h"

#include <string>

namespace vcl {

// Where a machine-wide name lives: the prefix that names objects in the namespace, and the
// namespace's handle, kept open while they are used (a private namespace can be opened only
// while some process holds it).
struct ObjectNamespace {
    std::wstring prefix;
    UniquePrivateNamespace handle;
    // Why the namespace could be neither made nor opened; nothing is made in it then.
    unsigned long error = 0;
};

// The namespace of every session, where any process may make any name first.
ObjectNamespace PublicNamespace();
// The private namespace of that name bound to the Administrators group, made or opened: only a
// process in which that group is enabled enters it, so a process of another user can neither
// make nor hold a name in it. The public namespace on a system that has no private ones (Wine).
ObjectNamespace AdministratorsNamespace(const wchar_t* name);

class TMachineMutex {
public:
    // Opens the mutex of that name in the namespace, making it when no process holds it open;
    // held by nobody yet.
    TMachineMutex(const wchar_t* name, ObjectNamespace where);
    TMachineMutex(const TMachineMutex&) = delete;
    TMachineMutex& operator=(const TMachineMutex&) = delete;
    // Released when held.
    ~TMachineMutex();

    // Whether the mutex could be opened or made at all; the system's code when not.
    bool Exists() const { return bool(mutex_); }
    unsigned long Error() const { return error_; }
    // The name the mutex was opened by, its namespace's prefix first.
    const std::wstring& Name() const { return name_; }
    // Takes the mutex, waiting up to the time; whether this process now holds it. One that a
    // process left behind when it ended is taken as free.
    bool Take(DWORD milliseconds);

private:
    // Closed after the mutex: others open the namespace as long as this run may hold the mutex.
    ObjectNamespace namespace_;
    std::wstring name_;
    UniqueKernelObject mutex_;
    unsigned long error_ = 0;
    bool held_ = false;
};

} // namespace vcl
