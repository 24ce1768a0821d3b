// A stand-in for the system's Restart Manager (rstrtmgr.dll), as the tests need it: Wine's own
// never lists a program. It lists the processes that its process's environment names, and notes
// each call in a file, a line each, for the test to read.
//   TORVEL_RM_LIST      "id:type,id:type,...": a process id ("self": the process that loaded
//                       the library) and the number of its RM_APP_TYPE
//   TORVEL_RM_CALLS     the file the calls are noted in
//   TORVEL_RM_SHUTDOWN  "hang": RmShutdown never returns, as when a program it asks never answers;
//                       otherwise it asks each listed program to close with WM_CLOSE to its
//                       top-level windows and returns without waiting
#include "vcl/platform/Handles.h"

#include <windows.h>

#include <restartmanager.h>

#include <string>
#include <vector>

namespace {

std::wstring Environment(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), DWORD(value.size())));
    return value;
}

void Note(const char* call) {
    std::wstring file = Environment(L"TORVEL_RM_CALLS");
    if (file.empty()) return;
    vcl::UniqueFile log(CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                                    nullptr));
    std::string line = std::string(call) + "\r\n";
    DWORD written = 0;
    if (log) WriteFile(log.get(), line.data(), DWORD(line.size()), &written, nullptr);
}

struct Listed {
    DWORD processId;
    RM_APP_TYPE type;
};

std::vector<Listed> ListedProcesses() {
    std::vector<Listed> listed;
    std::wstring list = Environment(L"TORVEL_RM_LIST");
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(L',', at);
        if (end == std::wstring::npos) end = list.size();
        std::wstring entry = list.substr(at, end - at);
        size_t colon = entry.find(L':');
        if (colon != std::wstring::npos) {
            std::wstring id = entry.substr(0, colon);
            listed.push_back({id == L"self" ? GetCurrentProcessId() : DWORD(std::stoul(id)),
                              RM_APP_TYPE(std::stoi(entry.substr(colon + 1)))});
        }
        at = end + 1;
    }
    return listed;
}

RM_PROCESS_INFO InfoOf(const Listed& listed) {
    RM_PROCESS_INFO info{};
    info.Process.dwProcessId = listed.processId;
    info.ApplicationType = listed.type;
    vcl::UniqueKernelObject process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, listed.processId));
    if (!process) return info;
    FILETIME exited, kernel, user;
    GetProcessTimes(process.get(), &info.Process.ProcessStartTime, &exited, &kernel, &user);
    WCHAR image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process.get(), 0, image, &size)) {
        std::wstring path(image, size);
        lstrcpynW(info.strAppName, path.substr(path.find_last_of(L'\\') + 1).c_str(),
                  CCH_RM_MAX_APP_NAME + 1);
    }
    return info;
}

BOOL CALLBACK CloseWindowOfListed(HWND wnd, LPARAM lParam) {
    const auto& listed = *reinterpret_cast<const std::vector<Listed>*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    for (const Listed& program : listed)
        if (program.processId == owner) PostMessageW(wnd, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI
    RmStartSession(DWORD* pSessionHandle, DWORD, WCHAR strSessionKey[]) {
    Note("RmStartSession");
    *pSessionHandle = 1;
    lstrcpyW(strSessionKey, L"Torvel98Test");
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI
    RmRegisterResources(DWORD, UINT, LPCWSTR[], UINT, RM_UNIQUE_PROCESS[], UINT, LPCWSTR[]) {
    Note("RmRegisterResources");
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI
    RmGetList(DWORD, UINT* pnProcInfoNeeded, UINT* pnProcInfo, RM_PROCESS_INFO rgAffectedApps[],
              LPDWORD lpdwRebootReasons) {
    Note("RmGetList");
    std::vector<Listed> listed = ListedProcesses();
    *pnProcInfoNeeded = UINT(listed.size());
    *lpdwRebootReasons = RmRebootReasonNone;
    if (*pnProcInfo < listed.size()) return ERROR_MORE_DATA;
    for (size_t i = 0; i < listed.size(); ++i)
        rgAffectedApps[i] = InfoOf(listed[i]);
    *pnProcInfo = UINT(listed.size());
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmShutdown(DWORD, ULONG, RM_WRITE_STATUS_CALLBACK) {
    Note("RmShutdown");
    if (Environment(L"TORVEL_RM_SHUTDOWN") == L"hang") Sleep(INFINITE);
    std::vector<Listed> listed = ListedProcesses();
    EnumWindows(CloseWindowOfListed, reinterpret_cast<LPARAM>(&listed));
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmEndSession(DWORD) {
    Note("RmEndSession");
    return ERROR_SUCCESS;
}

} // extern "C"
