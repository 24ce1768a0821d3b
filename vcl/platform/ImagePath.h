// The file a process runs (its image), by its path or by the system's native name, and this
// program's own file.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {

// How a process's program file is named: by its path, or by the system's native name of it
// ("\Device\HarddiskVolume2\A\b.exe"), which is text only, nothing to open or connect to.
enum class ImageName { Path, Native };

// The program file of a process opened with PROCESS_QUERY_LIMITED_INFORMATION; empty when the
// system does not tell (Wine gives no native name for a program on a share).
std::wstring ProcessImagePath(HANDLE process, ImageName form = ImageName::Path);
// The running program's own file, as it was started.
std::wstring ModuleFileName();
} // namespace vcl
