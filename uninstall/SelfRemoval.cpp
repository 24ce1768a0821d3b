#include "SelfRemoval.h"

#include "AdminFolder.h"
#include "RunningPrograms.h"

#include "vcl/platform/CommandLine.h"
#include "vcl/platform/Elevation.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Process.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

// The helper's command line: <copy> /remove-after-exit <process handle> <folder handle>
// file|folder "<name>". Both handles are the uninstaller's, passed on to the helper; the name is
// that of the uninstaller's file in the folder.
constexpr const wchar_t* kSwitch = L"/remove-after-exit";
constexpr const wchar_t* kFileOnly = L"file";
constexpr const wchar_t* kFileAndFolder = L"folder";
// The helper's folder in the temporary folder starts with this.
constexpr const wchar_t* kHelperFolderPrefix = L"TorvelUninstall-";
enum HelperExitCode { kDone = 0, kRefused = 2, kFailed = 3 };

// Numbers in and out of the command line by hand: the library's wide conversions would bring its
// whole formatting engine, floating point included, into the program.
std::wstring Decimal(std::uint64_t value) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), wchar_t(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::uint64_t DecimalValue(const std::wstring& digits) {
    std::uint64_t value = 0;
    for (wchar_t digit : digits)
        value = value * 10 + std::uint64_t(digit - L'0');
    return value;
}

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

// Where the helper folders are made. A user may rename and delete whatever lies in his own
// temporary folder, whatever its access list says, and so put a folder of his own in place of
// ours before an elevated program starts the copy in it: an elevated run makes them in the
// Windows folder's, where users may make folders but change none of another's.
std::wstring HelperFolderBase() {
    if (!vcl::RunsElevated()) return vcl::TempFolder();
    std::wstring windows = vcl::WindowsFolder();
    return windows.empty() ? windows : vcl::ExcludeTrailingBackslash(windows) + L"\\Temp\\";
}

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

std::wstring HandleText(const vcl::UniqueKernelObject& handle) {
    return Decimal(reinterpret_cast<std::uintptr_t>(handle.get()));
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
    std::wstring commandLine = Quoted(copy) + L" " + kSwitch + L" " + HandleText(self) + L" " +
                               HandleText(heldFolder) + L" " +
                               (removeFolder ? kFileAndFolder : kFileOnly) + L" " +
                               Quoted(vcl::ExtractFileName(ownFile));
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

// --- the helper's side ---

struct HelperRequest {
    HANDLE process;
    HANDLE folder;
    bool removeFolder;
    std::wstring name;
};

std::optional<HANDLE> HandleValue(const std::wstring& digits) {
    if (digits.empty() || digits.size() > 19 ||
        digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(DecimalValue(digits)));
}

std::optional<HelperRequest> ParseRequest(const std::vector<std::wstring>& args) {
    if (args.size() != 5) return std::nullopt;
    auto process = HandleValue(args[1]);
    auto folder = HandleValue(args[2]);
    bool removeFolder = args[3] == kFileAndFolder;
    if (!process || !folder || (!removeFolder && args[3] != kFileOnly) ||
        !vcl::IsPlainName(args[4]))
        return std::nullopt;
    return HelperRequest{*process, *folder, removeFolder, args[4]};
}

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
    std::wstring own = *vcl::FinalPathOf(vcl::ModuleFileName());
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
    vcl::FileIdentity entry = folder.EntryIdentity(name);
    return entry != vcl::FileIdentity{} && ProgramFileOf(process) == entry;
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

std::optional<std::wstring> OwnFileIn(const vcl::HeldFolder& folder) {
    std::wstring own = *vcl::FinalPathOf(vcl::ModuleFileName());
    size_t slash = own.find_last_of(L'\\');
    if (slash == std::wstring::npos) return std::nullopt;
    vcl::Result<vcl::FileIdentity> parent = vcl::IdentityOf(own.substr(0, slash + 1));
    if (!parent || *parent != folder.Identity()) return std::nullopt;
    return own;
}

bool FolderHoldsOnly(const vcl::HeldFolder& folder, const std::wstring& file) {
    std::wstring name = vcl::ExtractFileName(file);
    bool seen = false;
    for (const auto& entry : folder.List()) {
        if (entry.IsSelfOrParent()) continue;
        if (seen || !vcl::SameText(entry.name, name)) return false;
        seen = true;
    }
    return seen;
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

std::optional<int> RunAsRemovalHelper(const wchar_t* commandLine) {
    std::vector<std::wstring> args = vcl::CommandLineArguments(commandLine);
    if (args.empty() || args[0] != kSwitch) return std::nullopt;
    auto request = ParseRequest(args);
    int result = request ? CarryOut(*request) : kRefused;
    ForgetOwnCopy();
    return result;
}
