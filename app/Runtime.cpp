// The shipped program's own versions of run-time hooks whose library versions are large.
#include "vcl/platform/SysUtils.h"

#include <cstdlib>
#include <new>
#include <typeinfo>

// A GUI program has nowhere to print the run-time's verbose report of an uncaught exception, and
// its demangler would take a third of the program's size: end at once instead.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

// The library raises its own errors through these helpers. Its versions build std::logic_error
// and its relatives, whose texts live in the older reference-counted string; that string and what
// it drags along would be a fifth of the program. The errors with a text are raised as the
// layer's Exception instead, with the library's text: handlers catch std::exception alike. All
// of them are defined here, so the library's versions are never linked beside these.
namespace std {
void __throw_bad_exception() {
    throw bad_exception();
}
void __throw_bad_alloc() {
    throw bad_alloc();
}
void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}
void __throw_bad_cast() {
    throw bad_cast();
}
void __throw_bad_typeid() {
    throw bad_typeid();
}
void __throw_logic_error(const char* what) {
    throw vcl::Exception(what);
}
void __throw_domain_error(const char* what) {
    throw vcl::Exception(what);
}
void __throw_invalid_argument(const char* what) {
    throw vcl::Exception(what);
}
void __throw_length_error(const char* what) {
    throw vcl::Exception(what);
}
void __throw_out_of_range(const char* what) {
    throw vcl::Exception(what);
}
void __throw_out_of_range_fmt(const char* format, ...) {
    throw vcl::Exception(format);
}
void __throw_runtime_error(const char* what) {
    throw vcl::Exception(what);
}
void __throw_range_error(const char* what) {
    throw vcl::Exception(what);
}
void __throw_overflow_error(const char* what) {
    throw vcl::Exception(what);
}
void __throw_underflow_error(const char* what) {
    throw vcl::Exception(what);
}
} // namespace std
