// Functions of system libraries that only some runs need, loaded when first asked for.
#pragma once

namespace vcl {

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
