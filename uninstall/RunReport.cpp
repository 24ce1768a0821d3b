#include "RunReport.h"

#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <algorithm>

namespace {

// The program folder and the running account's group: a run that did not end both has failed.
constexpr ptrdiff_t kRequiredFolders = 2;

constexpr const char* kSucceeded = "Torvel 98 wurde erfolgreich deinstalliert!";
constexpr const char* kRestWaitsForRestart =
    "Torvel 98 wurde deinstalliert; was noch in Gebrauch ist, wird beim nächsten Neustart "
    "entfernt";
constexpr const char* kNotFinished =
    "Torvel 98 wurde nicht vollständig deinstalliert; der Eintrag in Apps & Features bleibt, um "
    "die Deinstallation erneut zu starten";

bool IsFolderEntry(const std::string& listed) {
    return listed.size() >= 2 && listed.front() == '[' && listed.back() == ']';
}

bool IsDotEntry(const std::string& listed) {
    return listed == "[.]" || listed == "[..]";
}

// Another process holds the file open without letting it be deleted.
bool IsInUseError(unsigned long error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE;
}

} // namespace

void RunReport::Message(const std::string& text) {
    Log("Meldung: " + text);
    if (mode_ == Mode::Window) vcl::ShowMessage(text);
}

void RunReport::Event(const std::string& text) {
    Log(text);
}

void RunReport::Event(const std::wstring& text) {
    Log(text);
}

void RunReport::StepFailed(const std::string& what) {
    stepFailed_ = true;
    Log(what);
}

void RunReport::BrokenOff(const std::string& text) {
    Log("Fehlermeldung: " + vcl::WithFullStop(text));
}

void RunReport::Concluded(int exitCode) {
    if (mode_ == Mode::Window) {
        Message(kSucceeded);
        return;
    }
    Log(exitCode == kExitSuccess         ? "Meldung: " + std::string(kSucceeded)
        : exitCode == kExitRestartNeeded ? std::string(kRestWaitsForRestart)
                                         : std::string(kNotFinished));
    for (const Folder& folder : folders_) {
        if (!folder.end || folder.end == FolderEnd::Removed || folder.end == FolderEnd::Absent)
            continue;
        std::wstring where = folder.finalPath.empty() ? folder.path : folder.finalPath;
        Log(vcl::Widen("Es bleibt: " + folder.name + " ") + where +
            vcl::Widen(" (" + folder.how + ")"));
    }
}

void RunReport::BeginFolder(const std::string& name, const std::wstring& path, Pass pass) {
    Folder folder;
    folder.name = name;
    folder.pass = pass;
    folder.path = path;
    folders_.push_back(std::move(folder));
    Log(vcl::Widen(name + ": ") + (path.empty() ? vcl::Widen("keiner eingetragen") : path));
}

void RunReport::Judged(Verdict verdict, const vcl::HeldFolder& held) {
    Folder* folder = Current();
    if (!folder) return;
    folder->finalPath = held.FinalPath();
    Log(vcl::Widen(folder->name + ": geöffnet als ") + folder->finalPath +
        vcl::Widen(std::string(", Entscheidung: ") + Describe(verdict)));
    if (verdict != Verdict::Usable) FolderRefused(Describe(verdict));
}

void RunReport::Entry(const vcl::HeldFolder& held, const std::string& listed,
                      const std::wstring& name, bool deleted, unsigned long error) {
    Folder* folder = Current();
    if (!folder) return;
    ++folder->listed;
    if (deleted) {
        ++folder->deleted;
    } else if (error == ERROR_DELETE_PENDING) {
        // Another process deletes it at this moment: it goes all the same, and is no file that
        // this run could not delete.
        ++folder->deleted;
        Log(folder->name + ": wird gerade von anderer Seite gelöscht: " + listed);
    } else if (IsFolderEntry(listed)) {
        ++folder->folders;
        if (IsDotEntry(listed)) return;
        // The program folder's subfolders are its users', which the removal never enters; in a
        // group, a folder of that name is one that the group's removal leaves.
        if (folder->pass == Pass::ProgramFolder)
            folder->subfolders = true;
        else
            folder->othersRemain = true;
        Log(vcl::Widen(folder->name + ": bleibt, Unterordner: ") +
            (folder->finalPath.empty() ? name : vcl::JoinPath(folder->finalPath, name)));
    } else {
        ++folder->failed;
        if (InUse(held, listed, name, error))
            folder->inUse.push_back(name);
        else
            folder->othersRemain = true;
        Log(vcl::Format("%s: nicht gelöscht: %s (Fehler %lu)", folder->name.c_str(), listed.c_str(),
                        error));
    }
}

bool RunReport::InUse(const vcl::HeldFolder& folder, const std::string& listed,
                      const std::wstring& name, unsigned long error) {
    if (IsFolderEntry(listed)) return false;
    return IsInUseError(error) ||
           (error == ERROR_ACCESS_DENIED && runningFiles_.Holds(folder, name));
}

void RunReport::MovedAside(const std::string& listed, RestartMarks::Move move) {
    Folder* folder = Current();
    if (!folder) return;
    ++folder->listed;
    ++folder->failed;
    // A file that is out of the product's folder but marked nowhere would stay for good.
    if (move == RestartMarks::Move::NotMarked) stepFailed_ = true;
    restartNeeded_ = true;
    Log(folder->name + ": in Gebrauch: " + listed);
}

void RunReport::EntryKeptToTheEnd(const std::string& listed) {
    if (Folder* folder = Current()) {
        ++folder->listed;
        ++folder->keptToTheEnd;
        Log(folder->name +
            ": bis zum Ende des Laufs behalten, da ein Eintrag in Apps & Features "
            "es startet: " +
            listed);
    }
}

void RunReport::EntryLimitReached() {
    if (Folder* folder = Current()) {
        folder->othersRemain = true;
        Log(folder->name + ": Grenze von 10001 Einträgen erreicht");
    }
}

void RunReport::FolderRefused(const std::string& reason) {
    if (Folder* folder = Current(); folder && folder->refusal.empty()) folder->refusal = reason;
    End(FolderEnd::Refused, "abgelehnt: " + reason);
}

void RunReport::FolderNotEntered(const std::string& reason) {
    End(FolderEnd::NotEntered, "nicht betreten: " + reason);
}

void RunReport::LinkRemoved() {
    End(FolderEnd::Removed,
        "war eine Verknüpfung oder Abzweigung: sie selbst entfernt, nicht ihr Ziel");
}

void RunReport::FolderRemoved() {
    End(FolderEnd::Removed, "entfernt");
}

std::string_view RunReport::FolderName() const {
    const Folder* folder = Current();
    return folder ? std::string_view(folder->name) : std::string_view();
}

const std::vector<std::wstring>* RunReport::InUseAlone() const {
    const Folder* folder = Current();
    return folder && !folder->othersRemain && !folder->inUse.empty() ? &folder->inUse : nullptr;
}

void RunReport::FolderKept(unsigned long error, bool inUseMarkedInPlace) {
    Folder* folder = Current();
    if (!folder) return;
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    // No file of the product left in it: only subfolders, or uninstallers kept to the end.
    bool onlyWhatStaysByDesign = !folder->othersRemain && folder->inUse.empty();
    if (folder->listed == 0 && missing) {
        End(FolderEnd::Absent, "nicht vorhanden");
    } else if (!folder->othersRemain && !folder->inUse.empty() && inUseMarkedInPlace) {
        End(FolderEnd::InUse, vcl::Format("mit %u Datei(en) in Gebrauch zum Entfernen beim "
                                          "nächsten Neustart vorgemerkt",
                                          unsigned(folder->inUse.size())));
    } else if (onlyWhatStaysByDesign && folder->subfolders) {
        End(FolderEnd::Subfolders, "bleibt mit Unterordnern, die die Deinstallation nicht betritt");
    } else if (onlyWhatStaysByDesign && folder->keptToTheEnd > 0) {
        End(FolderEnd::Removed, "wird am Ende des Laufs mit dem Deinstallationsprogramm entfernt");
    } else {
        End(FolderEnd::Remains, vcl::Format("nicht entfernt (Fehler %lu)", error));
    }
}

void RunReport::End(FolderEnd end, const std::string& how) {
    Folder* folder = Current();
    // A refused folder stays refused when its pass goes on to try the removal.
    if (!folder || folder->end == FolderEnd::Refused) return;
    folder->end = end;
    folder->how = how;
    if (folder->listed > 0)
        Log(vcl::Format("%s: %d Einträge gelistet, %d gelöscht, %d nicht gelöscht, "
                        "%d Ordnereinträge übergangen",
                        folder->name.c_str(), folder->listed, folder->deleted, folder->failed,
                        folder->folders) +
            (folder->keptToTheEnd ? vcl::Format(", %d bis zum Ende behalten", folder->keptToTheEnd)
                                  : std::string()));
    Log(folder->name + " " + how);
}

bool RunReport::FolderStays() const {
    const Folder* folder = Current();
    return folder && (folder->end == FolderEnd::Remains || folder->end == FolderEnd::Refused);
}

bool RunReport::FolderGoes() const {
    const Folder* folder = Current();
    return folder && folder->end == FolderEnd::Removed;
}

std::string RunReport::Refusal() const {
    const Folder* folder = Current();
    return folder ? folder->refusal : std::string();
}

int RunReport::ExitCode() const {
    auto ended = [](const Folder& f) { return f.end.has_value(); };
    auto is = [](FolderEnd end) { return [end](const Folder& f) { return f.end == end; }; };
    auto required = [](const Folder& f) { return f.pass != Pass::OtherGroup; };
    if (stepFailed_ ||
        std::count_if(folders_.begin(), folders_.end(), required) != kRequiredFolders ||
        !std::all_of(folders_.begin(), folders_.end(), ended) ||
        std::any_of(folders_.begin(), folders_.end(), is(FolderEnd::Remains)) ||
        std::any_of(folders_.begin(), folders_.end(), is(FolderEnd::Refused)))
        return kExitFailure;
    if (restartNeeded_ || std::any_of(folders_.begin(), folders_.end(), is(FolderEnd::InUse)))
        return kExitRestartNeeded;
    return kExitSuccess;
}
