// The folders the system names for this run: its temporary folder, the Windows and system
// folders, and the environment's variables.
#pragma once

#include <string>

namespace vcl {

// The temporary folder, ending in a backslash.
std::wstring TempFolder();
// The Windows folder of the system (not a user's private one on a terminal server).
std::wstring WindowsFolder();
std::wstring SystemFolder();
std::wstring EnvironmentVariable(const wchar_t* name);
// The text with the environment's variables put in ("%SystemRoot%\\Temp"); empty when that
// fails.
std::wstring ExpandEnvironment(const std::wstring& text);

} // namespace vcl
