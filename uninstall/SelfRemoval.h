// The uninstaller usually lies in the program folder it empties, and a running program's file
// cannot be deleted. A helper, a copy of the program in a temporary folder, waits for the
// uninstaller's process to end and then deletes its file, and the emptied folder with it (see
// RemovalHelper). This is the uninstaller's side: it starts the helper.
#pragma once

#include "vcl/platform/Folder.h"

#include <optional>
#include <string>

// The running program's own file, links resolved, when it lies directly in the folder held open;
// nothing otherwise.
std::optional<std::wstring> OwnFileIn(const vcl::HeldFolder& folder);

// Starts the helper for the running program's own file in the folder held open, and for that
// folder as well when removeFolder is set; false when no helper could be started. The helper
// gets a copy of the file read through the folder's handle, and the handle itself: it deletes
// in the folder that was judged, whatever lies at its path by then. An elevated run puts the
// copy where no user can rename its folder.
bool HandOverRemovalAfterExit(const vcl::HeldFolder& folder, const std::wstring& ownFile,
                              bool removeFolder);
