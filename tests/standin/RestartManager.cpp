// A stand-in for the system's Restart Manager (rstrtmgr.dll), as the tests need it: Wine's own
// never lists a program. For a session that files are registered in, it lists the processes that
// its process's environment names; a session's RmShutdown acts, as the system's does, on what
// the session lists at that moment and on the processes registered in it by id and start time.
// Each call is noted in a file, a line each, for the test to read.
//   TORVEL_RM_LIST        "id:type,id:type,...": a process id ("self": the process that loaded
//                         the library) and the number of its RM_APP_TYPE
//   TORVEL_RM_LIST_LATER  the same, listed by a shutdown and by every session after the first, as
//                         when another program opened one of the files meanwhile;
//                         TORVEL_RM_LIST when not set
//   TORVEL_RM_CALLS       the file the calls are noted in
//   TORVEL_RM_SHUTDOWN    "hang": RmShutdown never returns, as when a program it asks never
//                         answers; otherwise it asks each program it acts on to close with
//                         WM_CLOSE to its top-level windows and returns without waiting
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

void Note(const std::string& call) {
    std::wstring file = Environment(L"TORVEL_RM_CALLS");
    if (file.empty()) return;
    vcl::UniqueFile log(CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                                    nullptr));
    std::string line = call + "\r\n";
    DWORD written = 0;
    if (log) WriteFile(log.get(), line.data(), DWORD(line.size()), &written, nullptr);
}

struct Listed {
    DWORD processId;
    RM_APP_TYPE type;
};

// What a session holds: its handle, whether files were registered in it, and the processes.
struct Session {
    DWORD handle;
    bool files = false;
    std::vector<RM_UNIQUE_PROCESS> processes;
};

// The library's state within the one process that loaded it.
std::vector<Session> sessions;
constexpr DWORD kFirstSession = 1;
DWORD nextHandle = kFirstSession;

Session* SessionOf(DWORD handle) {
    for (Session& session : sessions)
        if (session.handle == handle) return &session;
    return nullptr;
}

std::vector<Listed> ListedProcesses(bool later) {
    std::vector<Listed> listed;
    std::wstring list = later ? Environment(L"TORVEL_RM_LIST_LATER") : std::wstring();
    if (list.empty()) list = Environment(L"TORVEL_RM_LIST");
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

bool StartedAt(DWORD processId, const FILETIME& start) {
    vcl::UniqueKernelObject process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    FILETIME created, exited, kernel, user;
    return process && GetProcessTimes(process.get(), &created, &exited, &kernel, &user) &&
           CompareFileTime(&created, &start) == 0;
}

// The processes that a shutdown of the session acts on.
std::vector<DWORD> AffectedBy(const Session& session) {
    std::vector<DWORD> affected;
    if (session.files)
        for (const Listed& listed : ListedProcesses(true))
            affected.push_back(listed.processId);
    for (const RM_UNIQUE_PROCESS& process : session.processes)
        if (StartedAt(process.dwProcessId, process.ProcessStartTime))
            affected.push_back(process.dwProcessId);
    return affected;
}

BOOL CALLBACK CloseWindowOfAffected(HWND wnd, LPARAM lParam) {
    const auto& affected = *reinterpret_cast<const std::vector<DWORD>*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    for (DWORD processId : affected)
        if (processId == owner) PostMessageW(wnd, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI
    RmStartSession(DWORD* pSessionHandle, DWORD, WCHAR strSessionKey[]) {
    Note("RmStartSession");
    sessions.push_back({nextHandle});
    *pSessionHandle = nextHandle++;
    lstrcpyW(strSessionKey, L"Torvel98Test");
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI
    RmRegisterResources(DWORD dwSessionHandle, UINT nFiles, LPCWSTR[], UINT nApplications,
                        RM_UNIQUE_PROCESS rgApplications[], UINT, LPCWSTR[]) {
    Session* session = SessionOf(dwSessionHandle);
    if (!session) return ERROR_INVALID_HANDLE;
    Note("RmRegisterResources " + std::to_string(nFiles) + " files " +
         std::to_string(nApplications) + " processes");
    session->files = session->files || nFiles > 0;
    session->processes.insert(session->processes.end(), rgApplications,
                              rgApplications + nApplications);
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI
    RmGetList(DWORD dwSessionHandle, UINT* pnProcInfoNeeded, UINT* pnProcInfo,
              RM_PROCESS_INFO rgAffectedApps[], LPDWORD lpdwRebootReasons) {
    Session* session = SessionOf(dwSessionHandle);
    if (!session) return ERROR_INVALID_HANDLE;
    Note("RmGetList");
    std::vector<Listed> listed;
    if (session->files) listed = ListedProcesses(session->handle != kFirstSession);
    *pnProcInfoNeeded = UINT(listed.size());
    *lpdwRebootReasons = RmRebootReasonNone;
    if (*pnProcInfo < listed.size()) return ERROR_MORE_DATA;
    for (size_t i = 0; i < listed.size(); ++i)
        rgAffectedApps[i] = InfoOf(listed[i]);
    *pnProcInfo = UINT(listed.size());
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI
    RmShutdown(DWORD dwSessionHandle, ULONG, RM_WRITE_STATUS_CALLBACK) {
    const Session* session = SessionOf(dwSessionHandle);
    if (!session) return ERROR_INVALID_HANDLE;
    std::vector<DWORD> affected = AffectedBy(*session);
    std::string note = "RmShutdown";
    for (DWORD processId : affected)
        note += " " + std::to_string(processId);
    Note(note);
    if (Environment(L"TORVEL_RM_SHUTDOWN") == L"hang") Sleep(INFINITE);
    EnumWindows(CloseWindowOfAffected, reinterpret_cast<LPARAM>(&affected));
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmEndSession(DWORD dwSessionHandle) {
    Note("RmEndSession");
    for (auto at = sessions.begin(); at != sessions.end(); ++at)
        if (at->handle == dwSessionHandle) {
            sessions.erase(at);
            return ERROR_SUCCESS;
        }
    return ERROR_INVALID_HANDLE;
}

} // extern "C"
