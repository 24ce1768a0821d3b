// What a removal run reports as it goes, and what it comes to. The window run shows the run's
// messages; the unattended run shows nothing, marks files in use for removal at the next restart
// and takes its exit code from how each folder ended. Both write every event to the log, which
// may be one that writes nothing.
#pragma once

#include "FolderGuard.h"
#include "ProgramsInUse.h"

#include "vcl/platform/LogFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Exit codes of the unattended run, as deployment tools know them from Windows Installer.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitRestartNeeded = 3010,
    kExitFailure = 1603,
    kExitAnotherRun = 1618,
    kExitInvalidCommandLine = 1639,
};

// How a pass's folder ended.
enum class FolderEnd {
    Removed,     // removed, or handed to the helper that removes it once the program has ended
    Absent,      // not there: nothing of the product to remove
    InUse,       // only files in use remain, marked with their folder for the next restart
    Remains,     // something remains
    Refused,     // the guard refused it: nothing listed or deleted
    Unreachable, // a start menu of another profile that cannot be looked into: no failure
};

class RunReport {
public:
    enum class Mode { Window, Unattended };
    // The window run's report, without a log.
    RunReport() = default;
    RunReport(Mode mode, vcl::TLogFile& log) : mode_(mode), log_(&log) {}
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;
    // A folder made for files in use that none was moved into goes again.
    ~RunReport();

    // A message of the run: shown in the window run, logged in both.
    void Message(const std::string& text);
    // An event for the log alone.
    void Event(const std::string& text);
    void Event(const std::wstring& text);
    // A step that failed, such as a registry value that cannot be read: the run has failed.
    void StepFailed(const std::string& what);
    // The error that the window shows in its error box, where the run breaks off.
    void BrokenOff(const std::string& text);

    // A pass starts on the folder that the registry value names; name is how the log calls it
    // ("Programmordner"). The program folder and the running account's group are required:
    // a run that did not end both has failed. The groups of other start menus are not.
    void BeginFolder(const std::string& name, const std::wstring& path, bool required = true);
    // The guard's decision on the folder held open: anything but usable refuses it.
    void Judged(Verdict verdict, const vcl::HeldFolder& folder);
    // One listed entry of the folder, as the list shows it ("[name]" for a folder) and by its
    // own name: deleted, or the system's error code why not. A file in use stays for the next
    // restart; "access denied" means in use too when the file is a running program's.
    void Entry(const vcl::HeldFolder& folder, const std::string& listed, const std::wstring& name,
               bool deleted, unsigned long error);
    // The listing stopped at the entry limit: more entries than were looked at may remain.
    void EntryLimitReached();
    void FolderRefused(const std::string& reason);
    void FolderHandedOver();
    // A link or junction stood in the group's place and was deleted itself.
    void LinkRemoved();
    void FolderRemoved();
    // The folder's removal failed with the system's error code.
    void FolderKept(unsigned long error);
    // The folder that should hold the group cannot be looked into.
    void FolderUnreachable(unsigned long error);

    // Whether the current pass's folder ended with something of the product left in it, or was
    // refused.
    bool FolderStays() const;
    // Why the current pass's folder was refused; empty when it was not.
    std::string Refusal() const;

    // The unattended run's exit code for what was reported.
    int ExitCode() const;

private:
    struct Folder {
        std::string name;
        bool required = true;
        // The folder as the system names it once it was held open.
        std::wstring finalPath;
        int listed = 0, deleted = 0, failed = 0, folders = 0;
        std::vector<std::wstring> inUse;
        // Whether no user can change the way to the folder, judged at its first file in use.
        std::optional<bool> wayOnlyAdministrators;
        bool othersRemain = false;
        std::optional<FolderEnd> end;
        std::string refusal;
    };
    Folder* Current() { return folders_.empty() ? nullptr : &folders_.back(); }
    const Folder* Current() const { return folders_.empty() ? nullptr : &folders_.back(); }
    void End(FolderEnd end, const std::string& how);
    bool MarkForRestart(const Folder& folder);
    bool MovedForRestart(const vcl::HeldFolder& held, const std::wstring& name);
    const vcl::HeldFolder* RestartFolderFor(const vcl::HeldFolder& held);

    template <class Text> void Log(const Text& text) {
        if (log_) log_->Write(text);
    }

    Mode mode_ = Mode::Window;
    vcl::TLogFile* log_ = nullptr;
    std::vector<Folder> folders_;
    bool stepFailed_ = false;
    RunningProgramFiles runningFiles_;
    // The folders that only administrators can change, one a volume, that hold files in use
    // until the next restart; how many were moved there.
    std::vector<std::pair<std::wstring, vcl::HeldFolder>> restartFolders_;
    int moved_ = 0;
    bool restartNeeded_ = false;
};
