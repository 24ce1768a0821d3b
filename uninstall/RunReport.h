// What a removal run reports as it goes, and what it comes to. The window run shows the run's
// messages; the unattended run shows nothing; the dry run writes one line of its list for each
// thing the removal would do; a quiet report, for looking without acting, shows nothing either.
// Every event goes to the log, where there is one (the dry run's list lines alone). The report
// records what the passes met (see Conclusion) and concludes from that record alone; it changes
// nothing on the machine itself.
#pragma once

#include "Conclusion.h"
#include "FolderGuard.h"
#include "RunningImages.h"

#include "vcl/platform/LogFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One line of the dry run's list: what it is, by a stable English name ("delete", "stays"), the
// path, key or program it concerns, why where there is a reason ("subfolder", "inUse",
// "refused", "notEntered"), the system's error code where one tells why, and the German line
// that the text list prints for it.
struct ListItem {
    ListItem(const char* kind = nullptr, std::wstring subject = {}, std::wstring text = {},
             const char* reason = nullptr, std::optional<unsigned long> error = {})
        : kind(kind), subject(std::move(subject)), text(std::move(text)), reason(reason),
          error(error) {}

    const char* kind;
    std::wstring subject;
    std::wstring text;
    const char* reason;
    std::optional<unsigned long> error;
};

// Where the dry run's lines go: as text, or as JSON Lines for scripts.
class ListLines {
public:
    virtual void Line(const ListItem& item) = 0;
    // The last line: the exit code that the removal would end with.
    virtual void ExitCode(int code) = 0;

protected:
    ~ListLines() = default;
};

class RunReport {
public:
    enum class Mode {
        Window,     // shows the run's messages
        Unattended, // shows nothing
        Listing,    // shows nothing and logs nothing but the lines of the dry run's list
        Quiet,      // shows nothing: a look at the machine that is no event of a run
    };
    explicit RunReport(Mode mode, vcl::TLogFile* log = nullptr, ListLines* list = nullptr)
        : mode_(mode), log_(log), list_(list) {}
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // A message of the run: shown in the window run, logged in the others.
    void Message(const std::string& text);
    // An event for the log alone.
    void Event(const std::string& text);
    void Event(const std::wstring& text);
    // A step that failed, such as a registry value that cannot be read: the run has failed.
    void StepFailed(const std::string& what);
    void StepFailed(const std::wstring& what);
    // The error that the window shows in its error box, where the run breaks off.
    void BrokenOff(const std::string& text);

    // A pass starts on the folder that the registry value names; name is how the log calls it
    // ("Programmordner").
    void BeginFolder(const std::string& name, const std::wstring& path, Pass pass);
    // The guard's decision on the folder held open: anything but usable refuses it.
    void Judged(Verdict verdict, const vcl::HeldFolder& folder);
    // Whether an entry of the folder that could not be deleted, with the system's error code
    // why, is a file in use: "access denied" means in use too when the file is a running
    // program's. A folder never is.
    bool InUse(const vcl::HeldFolder& folder, const vcl::FolderEntry& entry, unsigned long error);
    // One entry of the folder, by its own name and its attributes, and the system's error code
    // of its deletion (0: deleted, or in the dry run: it would be). A file in use stays.
    void Entry(const vcl::HeldFolder& folder, const vcl::FolderEntry& entry, unsigned long error);
    // An entry still in the folder after its removal failed: one deleted before lingers until
    // another process that keeps it open closes it, and counts as in use; any other remains.
    void StillThere(const std::wstring& name);
    // A file in use that the restart marks moved out of the folder; marked: the system took the
    // mark that deletes it at the next restart.
    void MovedAside(const std::wstring& name, bool marked);
    // An uninstaller that an entry in Apps & features starts: it is not deleted before the run
    // knows that the entries go (see KeptUninstallers). error: why it could not be held for its
    // deletion then (0 when it was), and so stays.
    void EntryKeptToTheEnd(const std::wstring& name, unsigned long error);
    // The listing stopped at the window list's bound: more entries than were looked at may
    // remain.
    void EntryLimitReached();
    void FolderRefused(const std::string& reason);
    // A start menu that the run does not enter, for the reason given: named, and no failure.
    void FolderNotEntered(const std::string& reason);
    // A link or junction stood in the group's place and was deleted itself.
    void LinkRemoved(const std::wstring& path);
    void FolderRemoved();
    // The current folder's files in use, when nothing else of the product is left in it; null
    // otherwise. Only then may they be marked where they lie.
    const std::vector<std::wstring>* InUseAlone() const;
    // Whether nothing is left in the current folder: the pass deleted (or would) all it met.
    bool FolderEmptied() const;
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

    // What the run comes to from what was reported.
    Outcome Conclusion() const { return Conclude(folders_, stepFailed_); }
    // The run has come to its end with that outcome: the window tells of success, as it does
    // after 092, 093 or 095; the log says what the code means and names each folder that stays.
    void Concluded(const Outcome& outcome);

    // A line of the dry run's list, where this report writes one.
    void ListLine(const ListItem& item);

private:
    FolderRecord* Current() { return folders_.empty() ? nullptr : &folders_.back(); }
    const FolderRecord* Current() const { return folders_.empty() ? nullptr : &folders_.back(); }
    // The pass met an entry of that kind; the dry run lists it as item, unless item.kind is null.
    void Met(::Met kind, const std::wstring& name, ListItem item);
    void End(FolderEnd end, const std::string& how);
    // The entry called name in the current folder, as a full path.
    std::wstring PathOf(const std::wstring& name) const;

    template <class Text> void Log(const Text& text) {
        if (log_ && mode_ != Mode::Listing) log_->Write(text);
    }

    Mode mode_;
    vcl::TLogFile* log_;
    ListLines* list_;
    std::vector<FolderRecord> folders_;
    bool stepFailed_ = false;
    RunningProgramFiles runningFiles_;
};
