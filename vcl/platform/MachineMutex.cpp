#include "MachineMutex.h"

#include <string>

namespace vcl {

TMachineMutex::TMachineMutex(const wchar_t* name)
    : mutex_(CreateMutexW(nullptr, FALSE, (std::wstring(L"Global\\") + name).c_str())) {
    if (!mutex_) openError_ = GetLastError();
}

TMachineMutex::~TMachineMutex() {
    if (held_) ReleaseMutex(mutex_.get());
}

bool TMachineMutex::Take(DWORD milliseconds) {
    if (!mutex_ || held_) return held_;
    DWORD result = WaitForSingleObject(mutex_.get(), milliseconds);
    held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return held_;
}

} // namespace vcl
