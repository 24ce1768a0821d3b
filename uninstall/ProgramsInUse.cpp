#include "ProgramsInUse.h"

#include "RunReport.h"

#include "vcl/Application.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"

#include <windows.h>

#include <restartmanager.h>
#include <tlhelp32.h>

#include <algorithm>
#include <unordered_map>

namespace {

// Of the time to wait, the share for the close message; the rest is for the session's end.
constexpr DWORD kCloseShare = 2, kShares = 3;
// How long one window may take to answer whether the session may end.
constexpr UINT kAnswerTimeout = 5000;

// The Restart Manager's functions, from the system's library when it is there (from Vista on).
struct RestartManager {
    decltype(&RmStartSession) start =
        vcl::SystemFunction<decltype(&RmStartSession)>("rstrtmgr.dll", "RmStartSession");
    decltype(&RmRegisterResources) registerResources =
        vcl::SystemFunction<decltype(&RmRegisterResources)>("rstrtmgr.dll", "RmRegisterResources");
    decltype(&RmGetList) getList =
        vcl::SystemFunction<decltype(&RmGetList)>("rstrtmgr.dll", "RmGetList");
    decltype(&RmShutdown) shutdown =
        vcl::SystemFunction<decltype(&RmShutdown)>("rstrtmgr.dll", "RmShutdown");
    decltype(&RmEndSession) end =
        vcl::SystemFunction<decltype(&RmEndSession)>("rstrtmgr.dll", "RmEndSession");
    bool Complete() const { return start && registerResources && getList && shutdown && end; }
};

const RestartManager& Rm() {
    static const RestartManager functions;
    return functions;
}

DWORD SessionOf(DWORD processId) {
    DWORD session = 0;
    return ProcessIdToSessionId(processId, &session) ? session : ~DWORD(0);
}

vcl::UniqueKernelObject OpenForWaiting(DWORD processId) {
    return vcl::UniqueKernelObject(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
}

// The top-level windows of a process, visible or not: a program may keep its main window hidden
// in the tray.
struct WindowSearch {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK NoteWindowOfProcess(HWND wnd, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner == search->processId) search->windows.push_back(wnd);
    return TRUE;
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(NoteWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// The title of the program's main window: visible, owned by none, with a caption.
std::wstring MainWindowTitle(DWORD processId) {
    for (HWND wnd : TopLevelWindows(processId)) {
        if (!IsWindowVisible(wnd) || GetWindow(wnd, GW_OWNER)) continue;
        std::wstring title(size_t(GetWindowTextLengthW(wnd)) + 1, L'\0');
        title.resize(size_t(GetWindowTextW(wnd, title.data(), int(title.size()))));
        if (!title.empty()) return title;
    }
    return {};
}

bool StartedAt(HANDLE process, const FILETIME& start) {
    FILETIME created, exited, kernel, user;
    return GetProcessTimes(process, &created, &exited, &kernel, &user) &&
           CompareFileTime(&created, &start) == 0;
}

bool IsOwnProgramFile(HANDLE process) {
    static const vcl::FileIdentity own = [] {
        vcl::FileIdentity identity;
        vcl::IdentityOf(vcl::ModuleFileName(), identity);
        return identity;
    }();
    vcl::FileIdentity image;
    return vcl::IdentityOf(vcl::ProcessImagePath(process), image) && image == own;
}

// Each running process but this one, opened for waiting, with its program file.
template <class Visit> void ForEachProcess(Visit visit) {
    vcl::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) continue;
        vcl::UniqueKernelObject process = OpenForWaiting(entry.th32ProcessID);
        if (!process) continue;
        std::wstring image = vcl::ProcessImagePath(process.get());
        if (!image.empty()) visit(entry.th32ProcessID, std::move(process), image);
    }
}

DWORD Elapsed(DWORD start) {
    return GetTickCount() - start;
}

// The window run's windows repaint while it waits: paint and timer messages are handled, input
// goes nowhere, since every window of the program is disabled meanwhile.
void HandlePendingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

ProgramsInUse::ProgramsInUse(ProgramsInUse&& other) noexcept
    : session_(std::exchange(other.session_, std::nullopt)),
      listedByRestartManager_(other.listedByRestartManager_),
      programs_(std::move(other.programs_)) {}

ProgramsInUse::~ProgramsInUse() {
    if (session_) Rm().end(*session_);
}

ProgramsInUse ProgramsInUse::Find(const vcl::HeldFolder& programFolder,
                                  const std::vector<std::wstring>& files, RunReport& report) {
    ProgramsInUse found;
    found.AskRestartManager(files);
    found.AddRunningFrom(programFolder);
    for (const ProgramInUse& program : found.programs_)
        report.Event(L"Programm in Gebrauch: " + program.name +
                     vcl::Widen(vcl::Format(" (Prozess %lu%s)", program.processId,
                                            program.otherSession ? ", andere Sitzung" : "")));
    return found;
}

void ProgramsInUse::AskRestartManager(const std::vector<std::wstring>& files) {
    const RestartManager& rm = Rm();
    if (files.empty() || !rm.Complete()) return;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (rm.start(&session, 0, key) != ERROR_SUCCESS) return;
    session_ = session;
    std::vector<LPCWSTR> names;
    for (const std::wstring& file : files)
        names.push_back(file.c_str());
    if (rm.registerResources(session, UINT(names.size()), names.data(), 0, nullptr, 0, nullptr) !=
        ERROR_SUCCESS)
        return;
    std::vector<RM_PROCESS_INFO> listed;
    UINT needed = 0, count = 0;
    DWORD reasons = 0;
    DWORD result = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < 4 && result == ERROR_MORE_DATA; ++attempt) {
        listed.resize(needed);
        count = UINT(listed.size());
        result = rm.getList(session, &needed, &count, listed.data(), &reasons);
    }
    if (result != ERROR_SUCCESS) return;
    for (UINT i = 0; i < count; ++i) {
        const RM_PROCESS_INFO& info = listed[i];
        vcl::UniqueKernelObject process = OpenForWaiting(info.Process.dwProcessId);
        // An id that was given anew since the list was made is another program.
        if (!process || !StartedAt(process.get(), info.Process.ProcessStartTime)) continue;
        if (Add(info.Process.dwProcessId, info.strAppName, std::move(process)))
            listedByRestartManager_ = true;
    }
}

void ProgramsInUse::AddRunningFrom(const vcl::HeldFolder& programFolder) {
    if (!programFolder) return;
    // Most processes run from a few folders (the system's): each is looked at once.
    std::unordered_map<std::wstring, bool> isProgramFolder;
    ForEachProcess(
        [&](DWORD processId, vcl::UniqueKernelObject process, const std::wstring& image) {
            std::wstring folder = vcl::ExtractFileDir(image);
            auto [known, first] = isProgramFolder.try_emplace(folder, false);
            if (first) known->second = vcl::PathNamesFile(folder, programFolder.Handle());
            if (!known->second) return;
            std::wstring title = MainWindowTitle(processId);
            Add(processId, title.empty() ? vcl::ExtractFileName(image) : title, std::move(process));
        });
}

bool ProgramsInUse::Add(DWORD processId, std::wstring name, vcl::UniqueKernelObject process) {
    if (processId == GetCurrentProcessId() || IsOwnProgramFile(process.get())) return false;
    for (const ProgramInUse& known : programs_)
        if (known.processId == processId) return true;
    ProgramInUse program;
    program.processId = processId;
    program.name = std::move(name);
    program.otherSession = SessionOf(processId) != SessionOf(GetCurrentProcessId());
    program.process = std::move(process);
    programs_.push_back(std::move(program));
    return true;
}

std::string ProgramsInUse::Names() const {
    std::string names;
    for (const ProgramInUse& program : programs_)
        names += vcl::Narrow(program.name) +
                 (program.otherSession ? " (Sitzung eines anderen Benutzers)" : "") + "\n";
    return names;
}

bool ProgramsInUse::Close(DWORD milliseconds, bool keepWindowsPainted, RunReport& report) {
    std::optional<vcl::TaskWindowsDisabled> disabled;
    if (keepWindowsPainted) disabled.emplace();
    DWORD start = GetTickCount();
    if (listedByRestartManager_) {
        report.Event("Programme über den Restart Manager zum Schließen aufgefordert, ohne Zwang");
        Rm().shutdown(*session_, 0, nullptr);
    }
    for (ProgramInUse& program : programs_) {
        if (program.otherSession) {
            report.Event(L"Nicht zu schließen, Sitzung eines anderen Benutzers: " + program.name);
            continue;
        }
        auto windows = TopLevelWindows(program.processId);
        for (HWND wnd : windows)
            PostMessageW(wnd, WM_CLOSE, 0, 0);
        report.Event(program.name + vcl::Widen(vcl::Format(": Schließen-Nachricht an %u Fenster",
                                                           unsigned(windows.size()))));
    }
    if (WaitForEnd(start + milliseconds / kShares * kCloseShare, keepWindowsPainted, start, report))
        return true;
    for (ProgramInUse& program : programs_) {
        if (program.ended || program.otherSession) continue;
        for (HWND wnd : TopLevelWindows(program.processId)) {
            DWORD_PTR mayEnd = 0;
            if (SendMessageTimeoutW(wnd, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP,
                                    SMTO_ABORTIFHUNG, kAnswerTimeout, &mayEnd) &&
                mayEnd)
                SendMessageTimeoutW(wnd, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                                    kAnswerTimeout, nullptr);
        }
        report.Event(program.name + vcl::Widen(": Nachrichten zum Ende der Sitzung gesendet"));
    }
    bool allEnded = WaitForEnd(start + milliseconds, keepWindowsPainted, start, report);
    for (const ProgramInUse& program : programs_)
        if (!program.ended && !program.otherSession)
            report.Event(program.name + vcl::Widen(vcl::Format(": nach %lu ms noch nicht beendet",
                                                               Elapsed(start))));
    return allEnded;
}

bool ProgramsInUse::WaitForEnd(DWORD until, bool keepWindowsPainted, DWORD start,
                               RunReport& report) {
    for (;;) {
        std::vector<ProgramInUse*> running;
        std::vector<HANDLE> handles;
        for (ProgramInUse& program : programs_) {
            if (program.ended || program.otherSession) continue;
            if (handles.size() + 1 >= MAXIMUM_WAIT_OBJECTS) break;
            running.push_back(&program);
            handles.push_back(program.process.get());
        }
        if (running.empty()) return true;
        DWORD now = GetTickCount();
        DWORD left = LONG(until - now) > 0 ? until - now : 0;
        DWORD result =
            keepWindowsPainted
                ? MsgWaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, left,
                                            QS_ALLINPUT)
                : WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, left);
        if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + handles.size()) {
            ProgramInUse& ended = *running[result - WAIT_OBJECT_0];
            ended.ended = true;
            report.Event(ended.name +
                         vcl::Widen(vcl::Format(": beendet nach %lu ms", Elapsed(start))));
        } else if (result == WAIT_OBJECT_0 + handles.size()) {
            HandlePendingMessages();
        } else {
            return false;
        }
    }
}

bool RunningProgramFiles::Holds(const vcl::HeldFolder& folder, std::wstring_view name) {
    if (!images_) {
        images_.emplace();
        ForEachProcess([&](DWORD, vcl::UniqueKernelObject, const std::wstring& path) {
            vcl::FileIdentity image;
            if (vcl::IdentityOf(path, image)) images_->push_back(image);
        });
    }
    vcl::FileIdentity identity = folder.EntryIdentity(name);
    return identity != vcl::FileIdentity{} &&
           std::find(images_->begin(), images_->end(), identity) != images_->end();
}

std::vector<std::wstring> FilePathsIn(const vcl::HeldFolder& folder) {
    std::vector<std::wstring> paths;
    std::wstring prefix = vcl::ExcludeTrailingBackslash(folder.FinalPath()) + L"\\";
    for (const vcl::FolderEntry& entry : folder.List())
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) paths.push_back(prefix + entry.name);
    return paths;
}
