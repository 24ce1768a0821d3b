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

} // namespace vcl
