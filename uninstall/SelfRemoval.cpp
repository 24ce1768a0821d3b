#include "SelfRemoval.h"

#include "vcl/Handles.h"
#include "vcl/Paths.h"
#include "vcl/SysUtils.h"

#include <windows.h>

#include <sddl.h>

#include <cstdint>
#include <vector>

namespace {

// The helper's command line: <copy> /remove-after-exit <process handle> file|folder "<file>".
constexpr const char* kSwitch = "/remove-after-exit";
constexpr const char* kFileOnly = "file";
constexpr const char* kFileAndFolder = "folder";
// The helper's folder in the temporary folder starts with this.
constexpr const char* kHelperFolderPrefix = "TorvelUninstall-";
// The helper folder's own access list, protected from what the temporary folder passes on: its
// owner, the system and the administrators, and no one else. Otherwise a process of the same user
// without administrator rights could replace the copy before the elevated program starts it.
constexpr const char* kHelperFolderAccess = "D:P(A;OICI;FA;;;OW)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
enum ExitCode { kDone = 0, kRefused = 2, kFailed = 3 };

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('\\') + 1);
}

bool SamePath(const std::string& a, const std::string& b) {
    return !a.empty() && vcl::SameText(vcl::ExcludeTrailingBackslash(vcl::Widen(a)),
                                       vcl::ExcludeTrailingBackslash(vcl::Widen(b)));
}

std::string OwnFile() {
    return vcl::Narrow(vcl::ModuleFileName());
}

std::string TempFolder() {
    return vcl::Narrow(vcl::TempFolder());
}

// The path of an existing file or folder with every link on the way resolved.
std::string Resolved(const std::string& path) {
    return vcl::Narrow(vcl::FinalPathOf(vcl::Widen(path)));
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::vector<std::string> SplitCommandLine(const char* line) {
    std::vector<std::string> args;
    for (const char* p = line; *p;) {
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        std::string arg;
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p)
                arg += *p;
            if (*p) ++p;
        } else {
            for (; *p && *p != ' ' && *p != '\t'; ++p)
                arg += *p;
        }
        args.push_back(arg);
    }
    return args;
}

// A fresh folder of its own below the temporary folder holds the helper's copy, so that nothing
// placed beside it beforehand (a DLL, say) is loaded with it. The folder gets its access list as
// it is made: there is no moment in which others could open it.
std::string MakeHelperFolder() {
    std::string temp = TempFolder();
    if (temp.empty()) return {};
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kHelperFolderAccess, SDDL_REVISION_1,
                                                              &raw, nullptr))
        return {};
    vcl::UniqueLocalMemory descriptor(raw);
    SECURITY_ATTRIBUTES access{sizeof access, descriptor.get(), FALSE};
    std::string base = temp + kHelperFolderPrefix + std::to_string(GetCurrentProcessId()) + "-";
    for (int n = 0; n < 100; ++n) {
        std::string folder = base + std::to_string(n);
        if (CreateDirectoryA(folder.c_str(), &access)) return folder;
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

bool StartHelper(const std::string& copy, const std::string& ownFile, bool removeFolder) {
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
    std::string commandLine = Quoted(copy) + " " + kSwitch + " " +
                              std::to_string(reinterpret_cast<std::uintptr_t>(raw)) + " " +
                              (removeFolder ? kFileAndFolder : kFileOnly) + " " + Quoted(ownFile);
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = inherited.Get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(copy.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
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
    std::string file;
};

std::optional<HelperRequest> ParseRequest(const std::vector<std::string>& args) {
    if (args.size() != 5) return std::nullopt;
    const std::string& handle = args[2];
    if (handle.empty() || handle.size() > 19 ||
        handle.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    bool removeFolder = args[3] == kFileAndFolder;
    if (!removeFolder && args[3] != kFileOnly) return std::nullopt;
    if (args[4].empty()) return std::nullopt;
    auto value = static_cast<std::uintptr_t>(std::stoull(handle));
    return HelperRequest{reinterpret_cast<HANDLE>(value), removeFolder, args[4]};
}

std::string ImageOf(HANDLE process) {
    char image[MAX_PATH * 2];
    DWORD size = sizeof image;
    return QueryFullProcessImageNameA(process, 0, image, &size) ? std::string(image, size)
                                                                : std::string();
}

// A file can stay in use for a moment after its process has ended (the system's last look at
// the image, a virus scanner): a few more tries, then give up.
bool DeleteEndedImage(const std::string& file) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (DeleteFileA(file.c_str())) return true;
        DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        Sleep(100);
    }
    return false;
}

// The helper's own copy cannot go while it runs: it and its folder go at the next restart. Only
// a copy in a helper folder of the temporary folder, never a program started there by hand.
void ForgetOwnCopy() {
    std::string own = Resolved(OwnFile());
    std::string folder = ParentOf(own);
    if (!SamePath(ParentOf(folder), Resolved(TempFolder())) ||
        NameOf(folder).rfind(kHelperFolderPrefix, 0) != 0)
        return;
    MoveFileExA(own.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

int CarryOut(const HelperRequest& request) {
    // A handle that is no process of ours (given by hand) is not taken, nor closed; nor is one of
    // the helper's own process (the pseudo handle, or a real one), which it would wait for forever.
    DWORD processId = GetProcessId(request.process);
    if (processId == 0 || processId == GetCurrentProcessId()) return kRefused;
    vcl::UniqueKernelObject process(request.process);
    std::string image = Resolved(ImageOf(process.get()));
    if (!SamePath(image, Resolved(request.file))) return kRefused;
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return kFailed;
    if (!DeleteEndedImage(image)) return kFailed;
    if (request.removeFolder) RemoveDirectoryA(ParentOf(image).c_str());
    return kDone;
}

} // namespace

std::optional<std::string> OwnFileIn(const vcl::HeldFolder& folder) {
    std::wstring own = vcl::FinalPathOf(vcl::ModuleFileName());
    size_t slash = own.find_last_of(L'\\');
    if (slash == std::wstring::npos || !vcl::NarrowsLosslessly(own)) return std::nullopt;
    vcl::FileIdentity parent;
    if (!vcl::IdentityOf(own.substr(0, slash + 1), parent) || !(parent == folder.Identity()))
        return std::nullopt;
    return vcl::Narrow(own);
}

bool FolderHoldsOnly(const vcl::HeldFolder& folder, const std::string& file) {
    std::wstring name = vcl::Widen(NameOf(file));
    bool seen = false;
    for (const auto& entry : folder.List()) {
        if (entry.name == L"." || entry.name == L"..") continue;
        if (seen || !vcl::SameText(entry.name, name)) return false;
        seen = true;
    }
    return seen;
}

bool HandOverRemovalAfterExit(const std::string& ownFile, bool removeFolder) {
    std::string folder = MakeHelperFolder();
    if (folder.empty()) return false;
    std::string copy = folder + "\\" + NameOf(ownFile);
    if (CopyFileA(ownFile.c_str(), copy.c_str(), TRUE) && StartHelper(copy, ownFile, removeFolder))
        return true;
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(folder.c_str());
    return false;
}

std::optional<int> RunAsRemovalHelper(const char* commandLine) {
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.size() < 2 || args[1] != kSwitch) return std::nullopt;
    auto request = ParseRequest(args);
    int result = request ? CarryOut(*request) : kRefused;
    ForgetOwnCopy();
    return result;
}
