// The programs that keep files of the product: the product's own program still open with its
// document, a tray program, a library of the product loaded into another program. They are found
// before anything is deleted, named to the user, asked to close (never ended by force: an open
// document must not be lost) and waited for, for a bounded time.
#pragma once

#include "vcl/platform/Folder.h"
#include "vcl/platform/Handles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RunReport;
class RestartManagerSession;

// How long a run waits for the programs it asked to close: a program that saves its document
// may take a while, and a deployment tool must not wait for ever.
constexpr DWORD kWaitForProgramsToClose = 15000;

struct ProgramInUse {
    DWORD processId = 0;
    // Its main window's title, or its program file's name.
    std::wstring name;
    // A program of another user's session cannot be asked to close from this one.
    bool otherSession = false;
    // Why it is not one of the product's programs (its program file lies elsewhere, or it is a
    // service, Explorer, a process the system needs); empty for one of them. Only the product's
    // programs are asked to close: another that holds a file of the product is only named.
    std::string whyNotTheProducts;
    bool listedByRestartManager = false;
    // When it started, as the Restart Manager listed it: with the id, which process it is.
    FILETIME startTime{};
    // Held while it is waited for: an id that the system gives anew changes nothing.
    vcl::UniqueKernelObject process;
    bool ended = false;
};

class ProgramsInUse {
public:
    // The programs that hold one of the files, as the Restart Manager lists them, and every
    // process whose program file lies in the folder held open. A program is the product's when
    // the system's native name of its program file places it in that folder, the folder's own
    // native name asked through its handle: no path that a process names is opened. This
    // program itself, and any other run of its own file, is never among them. The report hears
    // what was found.
    static ProgramsInUse Find(const vcl::HeldFolder& programFolder,
                              const std::vector<std::wstring>& files, RunReport& report);

    bool Empty() const { return programs_.empty(); }
    // The programs, one a line, for the user: characters that would break or reorder a line are
    // written as their codes (see vcl::PrintableLine).
    std::string Names() const;
    // The same lines as they are, in wide characters, for the dry run's list and the log.
    std::vector<std::wstring> NameLines() const;
    // Asks each of the product's programs to close: those the Restart Manager listed through it,
    // in a session of them alone (it ends whatever its session lists), then with the close
    // message to each of its top-level windows, and when that does not end it, with the
    // messages of the session's end. Takes at most the given time, the Restart Manager's call
    // included; with keepWindowsPainted the program's windows repaint meanwhile (and take no
    // input). Whether every program that was asked has ended.
    bool Close(DWORD milliseconds, bool keepWindowsPainted, RunReport& report);

private:
    void AskRestartManager(const std::vector<std::wstring>& files,
                           const vcl::HeldFolder& programFolder, const std::wstring& nativeFolder);
    void AddRunningFrom(const vcl::HeldFolder& programFolder, const std::wstring& nativeFolder);
    void Add(ProgramInUse program, const vcl::HeldFolder& programFolder);
    bool ShutDownThroughRestartManager(DWORD until, bool keepWindowsPainted, RunReport& report);
    void PostCloseMessages(RunReport& report);
    void AskToEndSession(DWORD until, RunReport& report);
    bool WaitForEnd(DWORD until, bool keepWindowsPainted, DWORD start, RunReport& report);
    void ReportStillRunning(DWORD start, RunReport& report) const;

    // Shared with the thread that calls RmShutdown, which the run may stop waiting for: the
    // session ends when neither needs it any more.
    std::shared_ptr<RestartManagerSession> session_;
    std::vector<ProgramInUse> programs_;
};
