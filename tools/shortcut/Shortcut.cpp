// The demo's stand-in for the product's installer and for the user's click in the start menu:
//   Shortcut make <link.lnk> <target> <working directory>   writes a shell link
//   Shortcut open <link.lnk>                                starts the program it names and
//                                                           waits for it, printing its exit code
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Releases a COM interface on scope exit.
template <class Interface> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    Interface** Out() { return &p_; }
    Interface* operator->() const { return p_; }

private:
    Interface* p_ = nullptr;
};

int MakeLink(const char* link, const char* target, const char* workingDirectory) {
    ComPtr<IShellLinkA> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(shellLink.Out()))))
        return 1;
    shellLink->SetPath(target);
    shellLink->SetWorkingDirectory(workingDirectory);
    ComPtr<IPersistFile> file;
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))))
        return 1;
    wchar_t wideLink[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link, -1, wideLink, MAX_PATH);
    return SUCCEEDED(file->Save(wideLink, TRUE)) ? 0 : 1;
}

// Starts the link's target in the link's working directory, as the start menu does. (Wine's
// ShellExecuteEx runs a link without handing out the process, so it cannot be waited for.)
int OpenLink(const char* link) {
    ComPtr<IShellLinkA> shellLink;
    ComPtr<IPersistFile> file;
    wchar_t wideLink[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link, -1, wideLink, MAX_PATH);
    char target[MAX_PATH] = "", directory[MAX_PATH] = "";
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(shellLink.Out()))) ||
        FAILED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))) ||
        FAILED(file->Load(wideLink, STGM_READ)) ||
        FAILED(shellLink->GetPath(target, MAX_PATH, nullptr, 0)) ||
        FAILED(shellLink->GetWorkingDirectory(directory, MAX_PATH))) {
        std::printf("The shortcut could not be read.\n");
        return 1;
    }
    std::string commandLine = std::string("\"") + target + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(target, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory[0] ? directory : nullptr, &startup, &process)) {
        std::printf("%s could not be started (error %lu).\n", target, GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("%s ended with exit code %lu.\n", target, code);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (FAILED(CoInitialize(nullptr))) return 1;
    int result = 2;
    if (argc == 5 && std::strcmp(argv[1], "make") == 0)
        result = MakeLink(argv[2], argv[3], argv[4]);
    else if (argc == 3 && std::strcmp(argv[1], "open") == 0)
        result = OpenLink(argv[2]);
    else
        std::fputs("usage: Shortcut make <link> <target> <dir> | Shortcut open <link>\n", stderr);
    CoUninitialize();
    return result;
}
