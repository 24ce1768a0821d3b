// The helper's side of the self-removal (see SelfRemoval): a copy of the uninstaller that waits
// for the uninstaller's process to end and then deletes its file through the folder handle it
// was given, and the emptied folder with it.
#pragma once

#include <optional>

// Nothing when the command line is not the helper's own, so the program runs as usual;
// otherwise the helper's exit code once it has done its work or refused it.
std::optional<int> RunAsRemovalHelper(const wchar_t* commandLine);
