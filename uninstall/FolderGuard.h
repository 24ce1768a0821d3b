// Which folders the removal may empty. The two paths come from the registry, where an installer
// that let the user pick "C:\" or a damaged value is all it takes to name the wrong folder.
#pragma once

#include <string>

// A full path to a folder below a drive or share root: "C:\name..." or "\\server\share\name...",
// with "." and ".." resolved. A trailing backslash is allowed.
bool IsFullFolderPath(const std::string& path);

// A full folder path that is neither, nor contains, a folder of the system or of the user: the
// Windows and system folders, a Program Files folder, the user's profile and Programs folders.
// Checked as written and, when it exists, with its links resolved.
bool IsUsableProgramFolder(const std::string& path);
