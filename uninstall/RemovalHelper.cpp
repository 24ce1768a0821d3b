#include "RemovalHelper.h"

#include "HelperCommand.h"
#include "RunningImages.h"

#include "vcl/platform/CommandLine.h"
#include "vcl/platform/Folder.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/ImagePath.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"

namespace {

enum HelperExitCode { kDone = 0, kRefused = 2, kFailed = 3 };

// A file can stay in use for a moment after its process has ended (the system's last look at
// the image, a virus scanner): a few more tries, then give up.
bool DeleteEndedImage(const vcl::HeldFolder& folder, const std::wstring& name) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        vcl::Result<> deleted = folder.DeleteFile(name);
        // Another process deleting it at this moment is as good.
        if (deleted || deleted.Error() == ERROR_DELETE_PENDING) return true;
        if (deleted.Error() != ERROR_ACCESS_DENIED && deleted.Error() != ERROR_SHARING_VIOLATION)
            return false;
        Sleep(100);
    }
    return false;
}

// The helper's own copy cannot go while it runs: it and its folder go at the next restart. Only
// a copy in a helper folder of the place where helper folders are made, by that place's
// identity, never a program started elsewhere by hand.
void ForgetOwnCopy() {
    std::wstring own = vcl::FinalPathOf(vcl::ModuleFileName()).ValueOr({});
    std::wstring folder = vcl::ExtractFileDir(own);
    vcl::Result<vcl::FileIdentity> parent = vcl::IdentityOf(vcl::ExtractFilePath(folder));
    vcl::Result<vcl::FileIdentity> base = vcl::IdentityOf(HelperFolderBase());
    if (!parent || !base || *parent != *base ||
        vcl::ExtractFileName(folder).rfind(kHelperFolderPrefix, 0) != 0)
        return;
    MoveFileExW(own.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Whether the file of that name in the folder is the one that the process's image path reaches:
// the same file by its volume and number, not one that a path of the same text names. A folder
// put in the place of the program folder since the start makes the two differ.
bool RunsFrom(HANDLE process, const vcl::HeldFolder& folder, const std::wstring& name) {
    vcl::Result<vcl::FileIdentity> entry = folder.EntryIdentity(name);
    return entry && ProgramFileOf(process) == *entry;
}

int CarryOut(const HelperRequest& request) {
    // A handle that is no process of ours (given by hand) is not taken, nor closed; nor is one of
    // the helper's own process (the pseudo handle, or a real one), which it would wait for forever.
    DWORD processId = GetProcessId(request.process);
    if (processId == 0 || processId == GetCurrentProcessId()) return kRefused;
    vcl::UniqueKernelObject process(request.process);
    vcl::HeldFolder folder = vcl::HeldFolder::Inherited(request.folder);
    if (!folder || !RunsFrom(process.get(), folder, request.name)) return kRefused;
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return kFailed;
    if (!DeleteEndedImage(folder, request.name)) return kFailed;
    // The folder goes only when the file was all that kept it: otherwise it stays, and no error.
    if (request.removeFolder) (void)folder.Remove();
    return kDone;
}

} // namespace

std::optional<int> RunAsRemovalHelper(const wchar_t* commandLine) {
    std::vector<std::wstring> args = vcl::CommandLineArguments(commandLine);
    if (!IsHelperCommand(args)) return std::nullopt;
    auto request = ParseHelperRequest(args);
    int result = request ? CarryOut(*request) : kRefused;
    ForgetOwnCopy();
    return result;
}
