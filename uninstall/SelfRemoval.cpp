#include "SelfRemoval.h"

#include "AdminFolder.h"
#include "HelperCommand.h"
#include "RunningImages.h"

#include "vcl/platform/Handles.h"
#include "vcl/platform/ImagePath.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <vector>

namespace {

// A fresh folder of its own holds the helper's copy, so that nothing placed beside it beforehand
// (a DLL, say) is loaded with it.
std::wstring MakeHelperFolder() {
    return MakeAdminOnlyFolder(HelperFolderBase(), kHelperFolderPrefix);
}

// The uninstaller's own file, from the folder held open, into the helper's new folder: read
// through the folder's handle, so that a folder swapped in at the path meanwhile gives nothing.
bool CopyOwnFile(const vcl::HeldFolder& folder, const std::wstring& ownFile,
                 const std::wstring& copy) {
    vcl::Result<vcl::UniqueFile> source =
        folder.OpenFile(vcl::ExtractFileName(ownFile), GENERIC_READ);
    if (!source || OwnProgramFile() == vcl::FileIdentity{} ||
        vcl::IdentityOfHandle(source->get()) != OwnProgramFile())
        return false;
    vcl::UniqueFile target(CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target) return false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD read = 0, written = 0;
        if (!ReadFile(source->get(), buffer.data(), DWORD(buffer.size()), &read, nullptr))
            return false;
        if (read == 0) return true;
        if (!WriteFile(target.get(), buffer.data(), read, &written, nullptr) || written != read)
            return false;
    }
}

// Owns the list that passes exactly the given handles on to a new process.
class InheritedHandleList {
public:
    explicit InheritedHandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        initialised_ = size != 0 && InitializeProcThreadAttributeList(Get(), 1, 0, &size);
        ready_ = initialised_ && UpdateProcThreadAttribute(
                                     Get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr);
    }
    ~InheritedHandleList() {
        if (initialised_) DeleteProcThreadAttributeList(Get());
    }
    InheritedHandleList(const InheritedHandleList&) = delete;
    InheritedHandleList& operator=(const InheritedHandleList&) = delete;

    bool Ready() const { return ready_; }
    LPPROC_THREAD_ATTRIBUTE_LIST Get() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> buffer_;
    bool initialised_ = false;
    bool ready_ = false;
};

// A handle of this process's own, for a process that it starts.
vcl::UniqueKernelObject Inheritable(HANDLE handle, DWORD access, DWORD options) {
    HANDLE raw = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &raw, access, TRUE,
                         options))
        return {};
    return vcl::UniqueKernelObject(raw);
}

bool StartHelper(const std::wstring& copy, const vcl::HeldFolder& folder,
                 const std::wstring& ownFile, bool removeFolder) {
    // Enough to wait for this process and to read the name of its image, nothing more.
    vcl::UniqueKernelObject self =
        Inheritable(GetCurrentProcess(), SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, 0);
    vcl::UniqueKernelObject heldFolder = Inheritable(folder.Handle(), 0, DUPLICATE_SAME_ACCESS);
    if (!self || !heldFolder) return false;
    // Only these handles go to the helper: an inherited pipe of whoever started the uninstaller
    // would keep them waiting for the helper as well.
    InheritedHandleList inherited({self.get(), heldFolder.get()});
    if (!inherited.Ready()) return false;
    std::wstring commandLine = HelperCommandLine(
        copy, {self.get(), heldFolder.get(), removeFolder, vcl::ExtractFileName(ownFile)});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = inherited.Get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, vcl::ExtractFileDir(copy).c_str(),
                        &startup.StartupInfo, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace

std::optional<std::wstring> OwnFileIn(const vcl::HeldFolder& folder) {
    std::wstring own = vcl::FinalPathOf(vcl::ModuleFileName()).ValueOr({});
    size_t slash = own.find_last_of(L'\\');
    if (slash == std::wstring::npos) return std::nullopt;
    vcl::Result<vcl::FileIdentity> parent = vcl::IdentityOf(own.substr(0, slash + 1));
    if (!parent || *parent != folder.Identity()) return std::nullopt;
    return own;
}

bool HandOverRemovalAfterExit(const vcl::HeldFolder& folder, const std::wstring& ownFile,
                              bool removeFolder) {
    std::wstring helperFolder = MakeHelperFolder();
    if (helperFolder.empty()) return false;
    std::wstring copy = vcl::JoinPath(helperFolder, vcl::ExtractFileName(ownFile));
    if (CopyOwnFile(folder, ownFile, copy) && StartHelper(copy, folder, ownFile, removeFolder))
        return true;
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(helperFolder.c_str());
    return false;
}
