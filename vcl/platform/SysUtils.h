// Exceptions of the component layer and the run-time routines that raise them. Every message is
// in German and in code page 1252, as the user sees it.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace vcl {

// Not a std::runtime_error: that one keeps its text in the library's older reference-counted
// string, which would bring a second string implementation into the program.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// An input/output error that carries the system's error code.
class EInOutError : public Exception {
public:
    explicit EInOutError(unsigned long code);
    unsigned long ErrorCode() const { return code_; }

private:
    unsigned long code_;
};

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// The German text of an input/output error code.
std::string InOutErrorText(unsigned long code);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Wide text as UTF-8.
std::string WideToUtf8(std::wstring_view wide);
// UTF-8 text in code page 1252; raises Exception for text that is not UTF-8 or has no 1252 form.
std::string Utf8ToAnsi(std::string_view utf8);

// A function of a system library that only some runs need, as the pointer type F; null when the
// library or the function is missing. The library comes from the system folder only, never from
// the program's own (a copy of the program may run from a folder that others can write to), and
// stays loaded until the process ends: windows of its classes and objects handed to other
// processes run its code.
void* SystemProcedure(const char* library, const char* name);
template <class F> F SystemFunction(const char* library, const char* name) {
    return reinterpret_cast<F>(SystemProcedure(library, name));
}

} // namespace vcl
