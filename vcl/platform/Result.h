// What a call into the system gives: its value, or the system's error code (a Win32 error) why
// there is none. The error travels with the value, so that nothing on the way back (a handle
// closed by its owner, which may set the thread's last error) can change it. A failed result has
// no value to read: reading it anyway is a fault of the program, which then stops at once rather
// than go on with an empty value as if it were an answer. Where "nothing" is an answer, ValueOr
// says so.
#pragma once

#include <windows.h>

#include <utility>

namespace vcl {

// Ends the program at once, after writing the error that a failed result carried to the standard
// error output, where a starter that redirected it reads why. No box is shown: a silent run has
// nobody to close it and would never end.
[[noreturn]] void StopOnFailedRead(DWORD error);

template <class T = void> class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result Failure(DWORD error) { return Result(error ? error : ERROR_GEN_FAILURE, 0); }

    explicit operator bool() const { return error_ == 0; }
    // 0 when the call succeeded.
    DWORD Error() const { return error_; }
    T& operator*() { return Value(); }
    const T& operator*() const { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    // The value, or the fallback when the call failed.
    T ValueOr(T fallback) const& { return error_ ? std::move(fallback) : value_; }
    T ValueOr(T fallback) && { return error_ ? std::move(fallback) : std::move(value_); }

private:
    Result(DWORD error, int) : error_(error) {}
    T& Value() {
        if (error_) StopOnFailedRead(error_);
        return value_;
    }
    const T& Value() const {
        if (error_) StopOnFailedRead(error_);
        return value_;
    }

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
