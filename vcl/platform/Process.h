// The program files of processes: this one's and another's.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {

// The program file of a process opened with PROCESS_QUERY_LIMITED_INFORMATION; empty when the
// system does not tell.
std::wstring ProcessImagePath(HANDLE process);
// The running program's own file, as it was started.
std::wstring ModuleFileName();
} // namespace vcl
