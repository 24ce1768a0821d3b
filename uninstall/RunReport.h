// What a removal run reports as it goes, and what it comes to. The window run shows the run's
// messages; the unattended run shows nothing, hears which files in use its restart marks took
// and takes its exit code from how each folder ended; a quiet report, for looking
// without acting, shows nothing either. Every event goes to the log, where there is one. The
// report records and decides; it changes nothing on the machine itself.
#pragma once

#include "ExitCodes.h"
#include "FolderGuard.h"
#include "RestartMarks.h"
#include "RunningImages.h"

#include "vcl/platform/LogFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a pass's folder ended.
enum class FolderEnd {
    Removed,    // removed, or emptied but for the uninstallers that go with it at the run's end
    Absent,     // not there: nothing of the product to remove
    InUse,      // only files in use remain, marked with their folder for the next restart
    Subfolders, // the program folder stays for its subfolders, which the removal never enters
    Remains,    // something remains
    Refused,    // the guard refused it: nothing listed or deleted
    NotEntered, // a start menu of another profile that the run may not enter: no failure
};

// Which folder a pass works on. The program folder and the running account's group are
// required: a run that did not end both has failed. The groups of other start menus are not.
enum class Pass { ProgramFolder, OwnGroup, OtherGroup };

class RunReport {
public:
    enum class Mode {
        Window,     // shows the run's messages
        Unattended, // shows nothing; files in use go to the restart marks, where given
        Quiet,      // shows nothing: a look at the machine that is no event of a run
    };
    explicit RunReport(Mode mode, vcl::TLogFile* log = nullptr) : mode_(mode), log_(log) {}
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // A message of the run: shown in the window run, logged in both.
    void Message(const std::string& text);
    // An event for the log alone.
    void Event(const std::string& text);
    void Event(const std::wstring& text);
    // A step that failed, such as a registry value that cannot be read: the run has failed.
    void StepFailed(const std::string& what);
    // The error that the window shows in its error box, where the run breaks off.
    void BrokenOff(const std::string& text);
    // The run has come to its end with that exit code: the window tells of success, as it does
    // after 092, 093 or 095; the log says what the code means and names each folder that stays.
    void Concluded(int exitCode);

    // A pass starts on the folder that the registry value names; name is how the log calls it
    // ("Programmordner").
    void BeginFolder(const std::string& name, const std::wstring& path, Pass pass);
    // The guard's decision on the folder held open: anything but usable refuses it.
    void Judged(Verdict verdict, const vcl::HeldFolder& folder);
    // Whether a listed file of the folder that could not be deleted, with the system's error
    // code why, is in use: "access denied" means in use too when the file is a running
    // program's. A folder entry ("[name]") never is.
    bool InUse(const vcl::HeldFolder& folder, const std::string& listed, const std::wstring& name,
               unsigned long error);
    // One listed entry of the folder, as the list shows it ("[name]" for a folder) and by its
    // own name: deleted, or the system's error code why not. A file in use stays.
    void Entry(const vcl::HeldFolder& folder, const std::string& listed, const std::wstring& name,
               bool deleted, unsigned long error);
    // A listed file in use that the restart marks moved out of the folder, as they tell.
    void MovedAside(const std::string& listed, RestartMarks::Move move);
    // A listed uninstaller that an entry in Apps & features starts: it is not deleted before the
    // run knows that the entries go (see KeptUninstallers).
    void EntryKeptToTheEnd(const std::string& listed);
    // The listing stopped at the entry limit: more entries than were looked at may remain.
    void EntryLimitReached();
    void FolderRefused(const std::string& reason);
    // A start menu that the run does not enter, for the reason given: named, and no failure.
    void FolderNotEntered(const std::string& reason);
    // A link or junction stood in the group's place and was deleted itself.
    void LinkRemoved();
    void FolderRemoved();
    // The current folder's files in use, when nothing else of the product is left in it; null
    // otherwise. Only then may they be marked where they lie.
    const std::vector<std::wstring>* InUseAlone() const;
    // How the log calls the current pass's folder ("Programmordner"); empty without one.
    std::string_view FolderName() const;
    // The folder's removal failed with the system's error code; its files in use may have been
    // marked where they lie, with the folder.
    void FolderKept(unsigned long error, bool inUseMarkedInPlace = false);

    // Whether the current pass's folder ended with something of the product left in it, or was
    // refused.
    bool FolderStays() const;
    // Whether the current pass's folder is gone, or goes at the run's end.
    bool FolderGoes() const;
    // Why the current pass's folder was refused; empty when it was not.
    std::string Refusal() const;

    // The unattended run's exit code for what was reported.
    int ExitCode() const;

private:
    struct Folder {
        std::string name;
        Pass pass = Pass::ProgramFolder;
        // The folder as its value names it, and as the system names it once it was held open.
        std::wstring path, finalPath;
        int listed = 0, deleted = 0, failed = 0, folders = 0, keptToTheEnd = 0;
        bool subfolders = false;
        std::vector<std::wstring> inUse;
        bool othersRemain = false;
        std::optional<FolderEnd> end;
        // How it ended, in the log's words.
        std::string how;
        std::string refusal;
    };
    Folder* Current() { return folders_.empty() ? nullptr : &folders_.back(); }
    const Folder* Current() const { return folders_.empty() ? nullptr : &folders_.back(); }
    void End(FolderEnd end, const std::string& how);

    template <class Text> void Log(const Text& text) {
        if (log_) log_->Write(text);
    }

    Mode mode_;
    vcl::TLogFile* log_;
    std::vector<Folder> folders_;
    bool stepFailed_ = false;
    RunningProgramFiles runningFiles_;
    bool restartNeeded_ = false;
};
