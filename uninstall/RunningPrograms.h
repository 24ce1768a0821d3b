// The processes that run and the files they run from, asked of the system by identity: a
// program is known by the file its image is, never by a name that another file may share.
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

// Each running process but this one, opened for waiting, with its program file's path.
void ForEachRunningProcess(
    const std::function<void(DWORD processId, vcl::UniqueKernelObject process,
                             const std::wstring& image)>& visit);

// The identity of this program's own file, asked once; empty when the system gives none.
vcl::FileIdentity OwnProgramFile();

// The identity of the file a process runs; empty when the system does not tell.
vcl::FileIdentity ProgramFileOf(HANDLE process);

// Whether the process runs this program's own file, under whatever name.
bool RunsOwnProgramFile(HANDLE process);

// Whether an entry of a folder is the program file of a running process: its deletion then
// fails with "access denied", which means "in use" for that file and no lack of rights. The
// running programs are looked at once, at the first question.
class RunningProgramFiles {
public:
    bool Holds(const vcl::HeldFolder& folder, std::wstring_view name);

private:
    std::optional<std::vector<vcl::FileIdentity>> images_;
};
