#include "SelfRemoval.h"

#include "vcl/platform/CommandLine.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"

#include <windows.h>

#include <sddl.h>

#include <cstdint>
#include <vector>

namespace {

// The helper's command line: <copy> /remove-after-exit <process handle> file|folder "<file>".
constexpr const wchar_t* kSwitch = L"/remove-after-exit";
constexpr const wchar_t* kFileOnly = L"file";
constexpr const wchar_t* kFileAndFolder = L"folder";
// The helper's folder in the temporary folder starts with this.
constexpr const wchar_t* kHelperFolderPrefix = L"TorvelUninstall-";
// The helper folder's own access list, protected from what the temporary folder passes on: its
// owner, the system and the administrators, and no one else. Otherwise a process of the same user
// without administrator rights could replace the copy before the elevated program starts it.
constexpr const wchar_t* kHelperFolderAccess =
    L"D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
enum ExitCode { kDone = 0, kRefused = 2, kFailed = 3 };

std::wstring ParentOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() &&
           vcl::SameText(vcl::ExcludeTrailingBackslash(a), vcl::ExcludeTrailingBackslash(b));
}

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

// A fresh folder of its own below the temporary folder holds the helper's copy, so that nothing
// placed beside it beforehand (a DLL, say) is loaded with it. The folder gets its access list as
// it is made: there is no moment in which others could open it.
std::wstring MakeHelperFolder() {
    std::wstring temp = vcl::TempFolder();
    if (temp.empty()) return {};
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kHelperFolderAccess, SDDL_REVISION_1,
                                                              &raw, nullptr))
        return {};
    vcl::UniqueLocalMemory descriptor(raw);
    SECURITY_ATTRIBUTES access{sizeof access, descriptor.get(), FALSE};
    std::wstring base = temp + kHelperFolderPrefix + Decimal(GetCurrentProcessId()) + L"-";
    for (int n = 0; n < 100; ++n) {
        std::wstring folder = base + Decimal(std::uint64_t(n));
        if (CreateDirectoryW(folder.c_str(), &access)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

// Owns the list that passes exactly one handle on to a new process.
class InheritedHandleList {
public:
    explicit InheritedHandleList(HANDLE handle) : handle_(handle) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        initialised_ = size != 0 && InitializeProcThreadAttributeList(Get(), 1, 0, &size);
        ready_ =
            initialised_ && UpdateProcThreadAttribute(Get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                      &handle_, sizeof handle_, nullptr, nullptr);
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
    HANDLE handle_;
    std::vector<char> buffer_;
    bool initialised_ = false;
    bool ready_ = false;
};

bool StartHelper(const std::wstring& copy, const std::wstring& ownFile, bool removeFolder) {
    HANDLE raw = nullptr;
    // Enough to wait for this process and to read the name of its image, nothing more.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &raw,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
        return false;
    vcl::UniqueKernelObject self(raw);
    // Only this handle goes to the helper: an inherited pipe of whoever started the uninstaller
    // would keep them waiting for the helper as well.
    InheritedHandleList inherited(raw);
    if (!inherited.Ready()) return false;
    std::wstring commandLine = Quoted(copy) + L" " + kSwitch + L" " +
                               Decimal(reinterpret_cast<std::uintptr_t>(raw)) + L" " +
                               (removeFolder ? kFileAndFolder : kFileOnly) + L" " + Quoted(ownFile);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = inherited.Get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, ParentOf(copy).c_str(),
                        &startup.StartupInfo, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// --- the helper's side ---

struct HelperRequest {
    HANDLE process;
    bool removeFolder;
    std::wstring file;
};

std::optional<HelperRequest> ParseRequest(const std::vector<std::wstring>& args) {
    if (args.size() != 4) return std::nullopt;
    const std::wstring& handle = args[1];
    if (handle.empty() || handle.size() > 19 ||
        handle.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    bool removeFolder = args[2] == kFileAndFolder;
    if (!removeFolder && args[2] != kFileOnly) return std::nullopt;
    if (args[3].empty()) return std::nullopt;
    auto value = static_cast<std::uintptr_t>(DecimalValue(handle));
    return HelperRequest{reinterpret_cast<HANDLE>(value), removeFolder, args[3]};
}

std::wstring ImageOf(HANDLE process) {
    return vcl::GrownText([&](wchar_t* buffer, DWORD size) -> DWORD {
        // This one says nothing of the size it needs: too small, it fails.
        DWORD length = size;
        if (QueryFullProcessImageNameW(process, 0, buffer, &length)) return length;
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER && size < 32768 ? 32768 : 0;
    });
}

// A file can stay in use for a moment after its process has ended (the system's last look at
// the image, a virus scanner): a few more tries, then give up.
bool DeleteEndedImage(const std::wstring& file) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (DeleteFileW(file.c_str())) return true;
        DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        Sleep(100);
    }
    return false;
}

// The helper's own copy cannot go while it runs: it and its folder go at the next restart. Only
// a copy in a helper folder of the temporary folder, never a program started there by hand.
void ForgetOwnCopy() {
    std::wstring own = vcl::FinalPathOf(vcl::ModuleFileName());
    std::wstring folder = ParentOf(own);
    if (!SamePath(ParentOf(folder), vcl::FinalPathOf(vcl::TempFolder())) ||
        NameOf(folder).rfind(kHelperFolderPrefix, 0) != 0)
        return;
    MoveFileExW(own.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

int CarryOut(const HelperRequest& request) {
    // A handle that is no process of ours (given by hand) is not taken, nor closed; nor is one of
    // the helper's own process (the pseudo handle, or a real one), which it would wait for forever.
    DWORD processId = GetProcessId(request.process);
    if (processId == 0 || processId == GetCurrentProcessId()) return kRefused;
    vcl::UniqueKernelObject process(request.process);
    std::wstring image = vcl::FinalPathOf(ImageOf(process.get()));
    if (!SamePath(image, vcl::FinalPathOf(request.file))) return kRefused;
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return kFailed;
    if (!DeleteEndedImage(image)) return kFailed;
    if (request.removeFolder) RemoveDirectoryW(ParentOf(image).c_str());
    return kDone;
}

} // namespace

std::optional<std::wstring> OwnFileIn(const vcl::HeldFolder& folder) {
    std::wstring own = vcl::FinalPathOf(vcl::ModuleFileName());
    size_t slash = own.find_last_of(L'\\');
    if (slash == std::wstring::npos) return std::nullopt;
    vcl::FileIdentity parent;
    if (!vcl::IdentityOf(own.substr(0, slash + 1), parent) || !(parent == folder.Identity()))
        return std::nullopt;
    return own;
}

bool FolderHoldsOnly(const vcl::HeldFolder& folder, const std::wstring& file) {
    std::wstring name = NameOf(file);
    bool seen = false;
    for (const auto& entry : folder.List()) {
        if (entry.name == L"." || entry.name == L"..") continue;
        if (seen || !vcl::SameText(entry.name, name)) return false;
        seen = true;
    }
    return seen;
}

bool HandOverRemovalAfterExit(const std::wstring& ownFile, bool removeFolder) {
    std::wstring folder = MakeHelperFolder();
    if (folder.empty()) return false;
    std::wstring copy = folder + L"\\" + NameOf(ownFile);
    if (CopyFileW(ownFile.c_str(), copy.c_str(), TRUE) && StartHelper(copy, ownFile, removeFolder))
        return true;
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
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
