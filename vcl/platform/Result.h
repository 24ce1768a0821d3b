// What a call into the system gives: its value, or the system's error code (a Win32 error) why
// there is none. The error travels with the value, so that nothing on the way back (a handle
// closed by its owner, which may set the thread's last error) can change it.
#pragma once

#include <windows.h>

#include <utility>

namespace vcl {

template <class T = void> class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result Failure(DWORD error) { return Result(error ? error : ERROR_GEN_FAILURE, 0); }

    explicit operator bool() const { return error_ == 0; }
    // 0 when the call succeeded.
    DWORD Error() const { return error_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }

private:
    Result(DWORD error, int) : error_(error) {}

    T value_{};
    DWORD error_ = 0;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    static Result Failure(DWORD error) { return Result(error ? error : ERROR_GEN_FAILURE); }
    // The outcome of a call that reports its error the system's way: 0 is success.
    static Result Of(DWORD error) { return Result(error); }

    explicit operator bool() const { return error_ == 0; }
    DWORD Error() const { return error_; }

private:
    explicit Result(DWORD error) : error_(error) {}

    DWORD error_ = 0;
};

} // namespace vcl
