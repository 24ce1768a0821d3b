#include "ProgramsInUse.h"

#include "RunReport.h"
#include "RunningImages.h"

#include "vcl/Application.h"
#include "vcl/platform/ImagePath.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/SystemLibrary.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <restartmanager.h>

#include <algorithm>
#include <unordered_map>

namespace {

// Of the time to wait, the share for the close message; the rest is for the session's end.
constexpr DWORD kCloseShare = 2, kShares = 3;
// How long one window may take to answer whether the session may end, within the time left.
constexpr DWORD kAnswerTimeout = 5000;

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

DWORD Elapsed(DWORD start) {
    return GetTickCount() - start;
}

DWORD TimeLeft(DWORD until) {
    DWORD now = GetTickCount();
    return LONG(until - now) > 0 ? until - now : 0;
}

// Waits until one of the handles is signalled or the time is reached, the window run's windows
// repainting meanwhile. Which one was signalled.
std::optional<size_t> WaitForAny(const std::vector<HANDLE>& handles, DWORD until,
                                 bool keepWindowsPainted) {
    const DWORD count = DWORD(handles.size());
    for (;;) {
        DWORD result = keepWindowsPainted
                           ? MsgWaitForMultipleObjects(count, handles.data(), FALSE,
                                                       TimeLeft(until), QS_ALLINPUT)
                           : WaitForMultipleObjects(count, handles.data(), FALSE, TimeLeft(until));
        if (result - WAIT_OBJECT_0 < count) return size_t(result - WAIT_OBJECT_0);
        if (result != WAIT_OBJECT_0 + count) return std::nullopt;
        // The window run's windows repaint meanwhile: input goes nowhere, since every window of
        // the program is disabled while it waits.
        vcl::ProcessMessages();
    }
}

// Asks each top-level window of the process whether the session may end, and tells them that it
// ends only when every one agreed: a program may ask "save changes?" in any of its windows and
// must not end before it was asked. Otherwise each window asked hears that the session goes on.
// A window that does not answer in time refuses. Whether all agreed.
bool EndSessionOf(DWORD processId, DWORD until) {
    std::vector<HWND> asked;
    bool agreed = true;
    for (HWND wnd : TopLevelWindows(processId)) {
        DWORD_PTR mayEnd = 0;
        DWORD left = TimeLeft(until);
        bool answered = left > 0 && SendMessageTimeoutW(wnd, WM_QUERYENDSESSION, 0,
                                                        ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                                                        std::min(left, kAnswerTimeout), &mayEnd);
        // A window that went meanwhile has nothing to say.
        if (!answered && !IsWindow(wnd)) continue;
        asked.push_back(wnd);
        if (!answered || !mayEnd) {
            agreed = false;
            break;
        }
    }
    // Bounded as well: the silent run's time covers the whole close.
    for (HWND wnd : asked)
        SendMessageTimeoutW(wnd, WM_ENDSESSION, agreed, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                            std::min(TimeLeft(until), kAnswerTimeout), nullptr);
    return agreed;
}

// Why a program that the Restart Manager lists is not one of the product's; empty for one.
std::string WhyNotTheProducts(const RM_PROCESS_INFO& info, bool inProgramFolder) {
    switch (info.ApplicationType) {
    case RmService:
        return "Dienst";
    case RmExplorer:
        return "Explorer";
    case RmCritical:
        return "vom System benötigt";
    default:
        return inProgramFolder ? std::string() : "nicht aus dem Programmordner";
    }
}

bool ToBeAsked(const ProgramInUse& program) {
    return !program.otherSession && program.whyNotTheProducts.empty();
}

} // namespace

// A Restart Manager session, ended when its last owner lets it go.
class RestartManagerSession {
public:
    explicit RestartManagerSession(DWORD handle) : handle_(handle) {}
    RestartManagerSession(const RestartManagerSession&) = delete;
    RestartManagerSession& operator=(const RestartManagerSession&) = delete;
    ~RestartManagerSession() { Rm().end(handle_); }

    // Asks what the session lists to close, without force; may take long.
    void Shutdown() const { Rm().shutdown(handle_, 0, nullptr); }

private:
    DWORD handle_;
};

namespace {

using SharedSession = std::shared_ptr<RestartManagerSession>;

DWORD WINAPI CallShutdown(void* parameter) {
    std::unique_ptr<SharedSession> session(static_cast<SharedSession*>(parameter));
    (*session)->Shutdown();
    return 0;
}

// RmShutdown on a thread of its own, which owns the session with the caller until the call has
// returned: the caller may stop waiting and let its share go. No thread when none can be made.
vcl::UniqueKernelObject StartShutdown(const SharedSession& session) {
    auto handedOver = std::make_unique<SharedSession>(session);
    vcl::UniqueKernelObject thread(
        CreateThread(nullptr, 0, CallShutdown, handedOver.get(), 0, nullptr));
    if (thread) handedOver.release();
    return thread;
}

} // namespace

ProgramsInUse ProgramsInUse::Find(const vcl::HeldFolder& programFolder,
                                  const std::vector<std::wstring>& files, RunReport& report) {
    ProgramsInUse found;
    // A folder that the system names by no native name holds no running program that could be
    // told by it.
    std::wstring folder = programFolder.NativePath().ValueOr({});
    found.AskRestartManager(files, programFolder, folder);
    found.AddRunningFrom(programFolder, folder);
    for (const ProgramInUse& program : found.programs_)
        report.Event(L"Programm in Gebrauch: " + program.name +
                     vcl::Widen(vcl::Format(
                         " (Prozess %lu%s%s%s)", program.processId,
                         program.otherSession ? ", andere Sitzung" : "",
                         program.whyNotTheProducts.empty() ? "" : ", kein Programm von Torvel 98: ",
                         program.whyNotTheProducts.c_str())));
    return found;
}

// The session that lists what holds the files ends here: one that files are registered in lists
// anew whatever holds them by the time it is asked, and is never asked to shut anything down.
void ProgramsInUse::AskRestartManager(const std::vector<std::wstring>& files,
                                      const vcl::HeldFolder& programFolder,
                                      const std::wstring& nativeFolder) {
    const RestartManager& rm = Rm();
    if (files.empty() || !rm.Complete()) return;
    DWORD handle = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (rm.start(&handle, 0, key) != ERROR_SUCCESS) return;
    RestartManagerSession listing(handle);
    std::vector<LPCWSTR> names;
    for (const std::wstring& file : files)
        names.push_back(file.c_str());
    if (rm.registerResources(handle, UINT(names.size()), names.data(), 0, nullptr, 0, nullptr) !=
        ERROR_SUCCESS)
        return;
    std::vector<RM_PROCESS_INFO> listed;
    UINT needed = 0, count = 0;
    DWORD reasons = 0;
    DWORD result = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < 4 && result == ERROR_MORE_DATA; ++attempt) {
        listed.resize(needed);
        count = UINT(listed.size());
        result = rm.getList(handle, &needed, &count, listed.data(), &reasons);
    }
    if (result != ERROR_SUCCESS) return;
    for (UINT i = 0; i < count; ++i) {
        const RM_PROCESS_INFO& info = listed[i];
        ProgramInUse program;
        program.processId = info.Process.dwProcessId;
        program.process = OpenForWaiting(program.processId);
        // An id that was given anew since the list was made is another program.
        if (!program.process || !StartedAt(program.process.get(), info.Process.ProcessStartTime))
            continue;
        program.startTime = info.Process.ProcessStartTime;
        program.name = info.strAppName;
        program.whyNotTheProducts = WhyNotTheProducts(
            info, NameInFolder(NativeImageName(program.process.get()), nativeFolder).has_value());
        program.listedByRestartManager = true;
        Add(std::move(program), programFolder);
    }
}

void ProgramsInUse::AddRunningFrom(const vcl::HeldFolder& programFolder,
                                   const std::wstring& nativeFolder) {
    if (nativeFolder.empty()) return;
    ForEachRunningProcess(
        [&](DWORD processId, vcl::UniqueKernelObject process, const std::wstring& image) {
            std::optional<std::wstring_view> name = NameInFolder(image, nativeFolder);
            if (!name) return;
            ProgramInUse program;
            program.processId = processId;
            program.name = MainWindowTitle(processId);
            if (program.name.empty()) program.name = *name;
            program.process = std::move(process);
            Add(std::move(program), programFolder);
        });
}

void ProgramsInUse::Add(ProgramInUse program, const vcl::HeldFolder& programFolder) {
    if (program.processId == GetCurrentProcessId() ||
        RunsOwnProgramFile(program.process.get(), programFolder))
        return;
    for (const ProgramInUse& known : programs_)
        if (known.processId == program.processId) return;
    program.otherSession = SessionOf(program.processId) != SessionOf(GetCurrentProcessId());
    programs_.push_back(std::move(program));
}

std::vector<std::wstring> ProgramsInUse::NameLines() const {
    std::vector<std::wstring> lines;
    for (const ProgramInUse& program : programs_)
        lines.push_back(program.name +
                        (program.otherSession ? L" (Sitzung eines anderen Benutzers)" : L"") +
                        (program.whyNotTheProducts.empty()
                             ? L""
                             : L" (kein Programm von Torvel 98, wird nicht geschlossen)"));
    return lines;
}

std::string ProgramsInUse::Names() const {
    std::string names;
    // A window's title is its program's to choose: a line break in it would make lines of the
    // dialog that seem to be the dialog's own.
    for (const std::wstring& line : NameLines())
        names += vcl::Narrow(vcl::PrintableLine(line)) + "\n";
    return names;
}

bool ProgramsInUse::Close(DWORD milliseconds, bool keepWindowsPainted, RunReport& report) {
    std::optional<vcl::TaskWindowsDisabled> disabled;
    if (keepWindowsPainted) disabled.emplace();
    const DWORD start = GetTickCount(), until = start + milliseconds;
    bool allEnded;
    if (ShutDownThroughRestartManager(until, keepWindowsPainted, report)) {
        PostCloseMessages(report);
        allEnded = WaitForEnd(start + milliseconds / kShares * kCloseShare, keepWindowsPainted,
                              start, report);
        if (!allEnded) {
            AskToEndSession(until, report);
            allEnded = WaitForEnd(until, keepWindowsPainted, start, report);
        }
    } else {
        // The time is over: only what has ended meanwhile is noted.
        allEnded = WaitForEnd(until, keepWindowsPainted, start, report);
    }
    ReportStillRunning(start, report);
    return allEnded;
}

// RmShutdown ends what its session lists, a service or Explorer included, and restarts none of
// them: its session holds the product's programs that the listing gave, each by its id and start
// time, and nothing else, so that nothing a user changes meanwhile joins them. It may take long,
// and the run waits for it only until the time. Whether the time is not over.
bool ProgramsInUse::ShutDownThroughRestartManager(DWORD until, bool keepWindowsPainted,
                                                  RunReport& report) {
    std::vector<RM_UNIQUE_PROCESS> products;
    for (const ProgramInUse& program : programs_)
        if (program.listedByRestartManager && ToBeAsked(program))
            products.push_back({program.processId, program.startTime});
    if (products.empty()) return true;
    DWORD handle = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (DWORD error = Rm().start(&handle, 0, key)) {
        report.Event(vcl::Format("Restart Manager nicht aufgerufen (Fehler %lu)", error));
        return true;
    }
    // Not make_shared: without run-time type information its control block asks the library for
    // its tag, which brings the library's shared_ptr locks into the program.
    session_ = std::make_unique<RestartManagerSession>(handle);
    if (DWORD error = Rm().registerResources(handle, 0, nullptr, UINT(products.size()),
                                             products.data(), 0, nullptr)) {
        report.Event(vcl::Format("Restart Manager nicht aufgerufen (Fehler %lu)", error));
        return true;
    }
    report.Event(vcl::Format("%u Programme über den Restart Manager zum Schließen aufgefordert, "
                             "ohne Zwang",
                             unsigned(products.size())));
    vcl::UniqueKernelObject call = StartShutdown(session_);
    if (!call) {
        report.Event(vcl::Format("Restart Manager nicht aufgerufen, kein Thread (Fehler %lu)",
                                 GetLastError()));
        return true;
    }
    if (WaitForAny({call.get()}, until, keepWindowsPainted)) return true;
    report.Event("Restart Manager: Aufforderung zum Schließen nach Ablauf der Zeit nicht beendet");
    return false;
}

void ProgramsInUse::PostCloseMessages(RunReport& report) {
    for (ProgramInUse& program : programs_) {
        if (program.otherSession) {
            report.Event(L"Nicht zu schließen, Sitzung eines anderen Benutzers: " + program.name);
            continue;
        }
        if (!program.whyNotTheProducts.empty()) {
            report.Event(L"Nicht zum Schließen aufgefordert, kein Programm von Torvel 98: " +
                         program.name);
            continue;
        }
        auto windows = TopLevelWindows(program.processId);
        for (HWND wnd : windows)
            PostMessageW(wnd, WM_CLOSE, 0, 0);
        report.Event(program.name + vcl::Widen(vcl::Format(": Schließen-Nachricht an %u Fenster",
                                                           unsigned(windows.size()))));
    }
}

void ProgramsInUse::AskToEndSession(DWORD until, RunReport& report) {
    for (const ProgramInUse& program : programs_) {
        if (program.ended || !ToBeAsked(program)) continue;
        bool agreed = EndSessionOf(program.processId, until);
        report.Event(program.name +
                     vcl::Widen(agreed ? ": Ende der Sitzung von allen Fenstern angenommen"
                                       : ": Ende der Sitzung abgelehnt oder nicht beantwortet, "
                                         "die Fenster erfahren, dass sie weitergeht"));
    }
}

bool ProgramsInUse::WaitForEnd(DWORD until, bool keepWindowsPainted, DWORD start,
                               RunReport& report) {
    for (;;) {
        std::vector<ProgramInUse*> running;
        std::vector<HANDLE> handles;
        for (ProgramInUse& program : programs_) {
            if (program.ended || !ToBeAsked(program)) continue;
            if (handles.size() + 1 >= MAXIMUM_WAIT_OBJECTS) break;
            running.push_back(&program);
            handles.push_back(program.process.get());
        }
        if (running.empty()) return true;
        std::optional<size_t> signalled = WaitForAny(handles, until, keepWindowsPainted);
        if (!signalled) return false;
        ProgramInUse& ended = *running[*signalled];
        ended.ended = true;
        report.Event(ended.name + vcl::Widen(vcl::Format(": beendet nach %lu ms", Elapsed(start))));
    }
}

void ProgramsInUse::ReportStillRunning(DWORD start, RunReport& report) const {
    for (const ProgramInUse& program : programs_)
        if (!program.ended && ToBeAsked(program))
            report.Event(program.name + vcl::Widen(vcl::Format(": nach %lu ms noch nicht beendet",
                                                               Elapsed(start))));
}
