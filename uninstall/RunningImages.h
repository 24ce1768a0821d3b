// The processes that run and the files (images) they run from. A process's program file is known by
// the system's native name of it, compared as text with a folder held open: a path that another
// process names is never opened, so no user can make the run connect to a host of her choice or
// wait for a server. Only a file in a folder held open is opened, through that folder.
#pragma once

#include "vcl/platform/Folder.h"
#include "vcl/platform/Handles.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A process opened for waiting and for asking its image, or none where it cannot be.
vcl::UniqueKernelObject OpenForWaiting(DWORD processId);

// The native name of the process's program file; empty when the system gives none.
std::wstring NativeImageName(HANDLE process);

// Each running process but this one, opened for waiting, with its program file's native name.
void ForEachRunningProcess(
    const std::function<void(DWORD processId, vcl::UniqueKernelObject process,
                             const std::wstring& nativeImage)>& visit);

// The name of the program file within the folder, when its native name places it directly
// there; nothing when it lies elsewhere or either name is unknown.
std::optional<std::wstring_view> NameInFolder(std::wstring_view nativeImage,
                                              std::wstring_view nativeFolder);

// The identity of this program's own file, asked once; empty when the system gives none.
vcl::FileIdentity OwnProgramFile();

// The identity of the file a process runs, opened by its path: only for a process of this
// program's own, whose file it started itself.
vcl::FileIdentity ProgramFileOf(HANDLE process);

// Whether the process runs this program's own file: by the same native name, or, for a program
// in the folder held open, by the identity of that entry of the folder.
bool RunsOwnProgramFile(HANDLE process, const vcl::HeldFolder& folder);

// Whether an entry of a folder is the program file of a running process: its deletion then
// fails with "access denied", which means "in use" for that file and no lack of rights. The
// running programs are looked at once, at the first question.
class RunningProgramFiles {
public:
    bool Holds(const vcl::HeldFolder& folder, std::wstring_view name);

private:
    std::optional<std::vector<std::wstring>> images_;
};
