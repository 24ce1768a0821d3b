// A mutex that every process of the machine, in every session, finds by its name.
#pragma once

#include "Handles.h"

namespace vcl {

class TMachineMutex {
public:
    // Opens the mutex, making it when no process holds it open; held by nobody yet.
    explicit TMachineMutex(const wchar_t* name);
    TMachineMutex(const TMachineMutex&) = delete;
    TMachineMutex& operator=(const TMachineMutex&) = delete;
    // Released when held.
    ~TMachineMutex();

    // Whether the mutex could be opened or made at all; the system's code when not.
    bool Exists() const { return bool(mutex_); }
    unsigned long OpenError() const { return openError_; }
    // Takes the mutex, waiting up to the time; whether this process now holds it. One that a
    // process left behind when it ended is taken as free.
    bool Take(DWORD milliseconds);

private:
    UniqueKernelObject mutex_;
    unsigned long openError_ = 0;
    bool held_ = false;
};

} // namespace vcl
