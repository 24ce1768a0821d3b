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

// UTF-8 text in code page 1252; raises Exception for text that is not UTF-8 or has no 1252 form.
std::string Utf8ToAnsi(std::string_view utf8);

// The path of an existing file or folder with every link on the way resolved, as the file system
// names it ("C:\A\b.txt"); empty when it cannot be opened.
std::string ResolvedPath(const std::string& path);

// The name the system gives an existing file or folder, with every link on the way resolved, in
// the form of its object names ("\??\C:\A" under Wine, "\Device\HarddiskVolume2\A" on Windows);
// empty when it cannot be opened. Taken once per folder for DeleteFileInside.
std::string ObjectPath(const std::string& path);

// Deletes the file at path only if it is the entry called name directly in the folder whose
// ObjectPath is folderObject. A link that leads anywhere else is left alone: Wine deletes a
// link's target, not the link. Returns whether the file was deleted.
bool DeleteFileInside(const std::string& folderObject, const std::string& path,
                      const std::string& name);

// Deletes the file of the folder that the ANSI listing shows as listedName because the code page
// lacks some of its characters (each one a "?", which no real name holds): found again by its
// wide name, with the guard of DeleteFileInside. Returns whether a file was deleted.
bool DeleteListedFileByWideName(const std::string& folder, const std::string& folderObject,
                                const std::string& listedName);

// The path without the backslashes it ends in ("C:\" gives "C:").
std::string ExcludeTrailingBackslash(std::string path);

// Removes an empty folder; raises EInOutError with the system's code when that fails.
void RemoveDirChecked(const std::string& path);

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
