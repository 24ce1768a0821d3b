// What the uninstaller and its helper agree on: the helper's command line, written by one and
// read by the other, and the place where helper folders are made.
//   <copy> /remove-after-exit <process handle> <folder handle> file|folder "<name>"
// Both handles are the uninstaller's, passed on to the helper; the name is that of the
// uninstaller's file in the folder.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Every helper folder's name starts with this.
constexpr const wchar_t* kHelperFolderPrefix = L"TorvelUninstall-";

struct HelperRequest {
    HANDLE process;
    HANDLE folder;
    bool removeFolder;
    std::wstring name;
};

// The command line that starts the helper's copy for the request.
std::wstring HelperCommandLine(const std::wstring& copy, const HelperRequest& request);
// Whether the program's arguments are the helper's, by their first one.
bool IsHelperCommand(const std::vector<std::wstring>& args);
// The request that the helper's arguments make; nothing for arguments that make none.
std::optional<HelperRequest> ParseHelperRequest(const std::vector<std::wstring>& args);

// Where the helper folders are made. A user may rename and delete whatever lies in his own
// temporary folder, whatever its access list says, and so put a folder of his own in place of
// ours before an elevated program starts the copy in it: an elevated run makes them in the
// Windows folder's, where users may make folders but change none of another's.
std::wstring HelperFolderBase();
