/*
 * Keeps a record of what the passes over the folders met, and words it for the log, the dry run's
 * list or a message box, as the mode asks. BeginFolder adds a record, and the reports that follow
 * go into that newest one. Judged gives it the folder's final path, Entry and its kin count
 * through Met, and FolderRemoved, FolderKept and the others that close a folder do so through End.
 * End logs the counts as they stand, so a pass's entries must be reported before its folder's end.
 */
#include "RunReport.h"

#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <algorithm>

namespace {

// This text is shown in the window and logged; the two below go to the log alone.
constexpr const char* kSucceeded = "Torvel 98 wurde erfolgreich deinstalliert!";
constexpr const char* kRestWaitsForRestart =
    "Torvel 98 wurde deinstalliert; was noch in Gebrauch ist, wird beim nächsten Neustart "
    "entfernt";
constexpr const char* kNotFinished =
    "Torvel 98 wurde nicht vollständig deinstalliert; der Eintrag in Apps & Features bleibt, um "
    "die Deinstallation erneut zu starten";

bool IsFolder(const vcl::FolderEntry& entry) {
    return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Another process holds the file open without letting it be deleted.
bool IsInUseError(unsigned long error) {
    // "Access denied" is not among these, since a file's rights can cause it just as well; InUse
    // looks further for that one.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE;
}

std::wstring WithError(const std::wstring& text, unsigned long error) {
    return text + vcl::Widen(vcl::Format(" (Fehler %lu)", error));
}

// A line about a path with the system's error code why.
ListItem ItemWithError(const char* kind, const char* reason, const wchar_t* words,
                       const std::wstring& path, unsigned long error) {
    // The error goes in twice: within the German text, and as a number that a script can read
    // without taking the text apart.
    return {kind, path, WithError(words + path, error), reason, error};
}

} // namespace

void RunReport::Message(const std::string& text) {
    // Logged before it is shown, so the line does not wait for the user. In the dry run neither
    // statement does anything.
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
    StepFailed(vcl::Widen(what));
}

void RunReport::StepFailed(const std::wstring& what) {
    // Nothing sets this back: it goes into Conclude with the folders, whatever the later passes
    // report.
    stepFailed_ = true;
    Log(what);
    // Log is silent in the dry run and ListLine writes nothing outside it, so both can be called
    // without asking for the mode.
    ListLine({"message", {}, what, "error"});
}

void RunReport::BrokenOff(const std::string& text) {
    Log("Fehlermeldung: " + vcl::WithFullStop(text));
    ListLine({"message", {}, vcl::Widen("Fehlermeldung: " + vcl::WithFullStop(text)), "error"});
}

void RunReport::ListLine(const ListItem& item) {
    if (list_ && mode_ == Mode::Listing) list_->Line(item);
}

void RunReport::Concluded(const Outcome& outcome) {
    // The window run ends with this one message, which Message logs as well; the outcome's code
    // and the folders that stay are worded for the other modes.
    if (mode_ == Mode::Window) {
        Message(kSucceeded);
        return;
    }
    Log(outcome.code == kExitSuccess         ? "Meldung: " + std::string(kSucceeded)
        : outcome.code == kExitRestartNeeded ? std::string(kRestWaitsForRestart)
                                             : std::string(kNotFinished));
    for (const Outcome::Staying& staying : outcome.stays)
        Log(vcl::Widen("Es bleibt: " + staying.folder + " ") + staying.where +
            vcl::Widen(" (" + staying.why + ")"));
}

void RunReport::BeginFolder(const std::string& name, const std::wstring& path, Pass pass) {
    FolderRecord folder;
    folder.name = name;
    folder.pass = pass;
    folder.path = path;
    // The last record is the current one. Adding it can move the earlier ones in memory, so what
    // InUseAlone and FolderName gave out must not be used after this.
    folders_.push_back(std::move(folder));
    std::wstring line =
        vcl::Widen(name + ": ") + (path.empty() ? vcl::Widen("keiner eingetragen") : path);
    Log(line);
    ListLine({"folder", path, line});
}

void RunReport::Judged(Verdict verdict, const vcl::HeldFolder& held) {
    FolderRecord* folder = Current();
    if (!folder) return;
    // From here on PathOf can build full paths. It stays empty where the handle does not tell its
    // path.
    folder->finalPath = held.FinalPath().ValueOr({});
    Log(vcl::Widen(folder->name + ": geöffnet als ") + folder->finalPath +
        vcl::Widen(std::string(", Entscheidung: ") + Describe(verdict)));
    // Refused at once: End then keeps this end, whatever the pass tries afterwards.
    if (verdict != Verdict::Usable) FolderRefused(Describe(verdict));
}

std::wstring RunReport::PathOf(const std::wstring& name) const {
    const FolderRecord* folder = Current();
    // Built on the path of the folder held open, which may differ from the registry's. Before
    // Judged has set it, the name comes back alone.
    return !folder || folder->finalPath.empty() ? name : vcl::JoinPath(folder->finalPath, name);
}

void RunReport::Met(::Met kind, const std::wstring& name, ListItem item) {
    FolderRecord* folder = Current();
    if (!folder) return;
    // The kind's number is the index of its count. Names are kept for two kinds: InUse, so that
    // the files can be marked where they lie, and Deleted, so that StillThere can take one back.
    ++folder->met[int(kind)];
    if (kind == ::Met::InUse) folder->inUse.push_back(name);
    if (kind == ::Met::Deleted) folder->deleted.push_back(name);
    // An item given as {} has a null kind: the entry is counted and no line is written.
    if (item.kind) ListLine(item);
}

bool RunReport::InUse(const vcl::HeldFolder& folder, const vcl::FolderEntry& entry,
                      unsigned long error) {
    if (IsFolder(entry)) return false;
    // After "access denied" the running programs decide: a file that none of them holds is an
    // ordinary failure, and Entry reports it as staying.
    return IsInUseError(error) ||
           (error == ERROR_ACCESS_DENIED && runningFiles_.Holds(folder, entry.name));
}

void RunReport::Entry(const vcl::HeldFolder& held, const vcl::FolderEntry& entry,
                      unsigned long error) {
    FolderRecord* folder = Current();
    if (!folder) return;
    // "." and ".." are counted apart from what was met, so that End can add them to the total and
    // to the folder entries passed over.
    if (entry.IsSelfOrParent()) {
        ++folder->selfAndParent;
        return;
    }
    std::wstring path = PathOf(entry.name);
    std::wstring name = vcl::Widen(folder->name + ": ");
    // The order of the tests matters. A pending deletion is tested before the folder attribute, so
    // a subfolder already on its way out counts as in use, not as one left alone. A deletion that
    // worked gets no log line here; End logs their number.
    if (error == 0) {
        Met(::Met::Deleted, entry.name, {"delete", path, L"löschen: " + path});
    } else if (error == ERROR_DELETE_PENDING) {
        // Deleted, by this run or another process, but kept open by a process that shares its
        // deletion: it goes when that process closes it, and until then keeps its folder.
        Log(name + L"wird gelöscht, sobald es nicht mehr in Gebrauch ist: " + entry.name);
        Met(::Met::InUse, entry.name,
            {"stays", path, L"in Gebrauch, wird gelöscht, sobald es frei ist: " + path, "inUse"});
    } else if (IsFolder(entry)) {
        // The program folder's subfolders are its users', which the removal never enters; in a
        // group, a folder is one that the group's removal leaves.
        Log(name + L"bleibt, Unterordner: " + path);
        Met(::Met::Subfolder, entry.name,
            {"stays", path, L"bleibt, Unterordner: " + path, "subfolder"});
    } else if (InUse(held, entry, error)) {
        Log(WithError(name + L"nicht gelöscht: " + entry.name, error));
        Met(::Met::InUse, entry.name,
            ItemWithError("stays", "inUse", L"in Gebrauch: ", path, error));
    } else {
        Log(WithError(name + L"nicht gelöscht: " + entry.name, error));
        Met(::Met::Stays, entry.name, ItemWithError("stays", "error", L"bleibt: ", path, error));
    }
}

void RunReport::StillThere(const std::wstring& name) {
    FolderRecord* folder = Current();
    if (!folder) return;
    auto deleted = std::find_if(folder->deleted.begin(), folder->deleted.end(),
                                [&](const std::wstring& gone) { return gone == name; });
    // What the pass left is counted already; what came meanwhile keeps the folder all the same.
    if (deleted == folder->deleted.end()) return;
    // The entry moves from Deleted to InUse in names and counts alike, so it is not counted twice:
    // 5 deleted and 0 in use become 4 and 1. A second report of that name no longer finds it and
    // changes nothing.
    folder->deleted.erase(deleted);
    --folder->met[int(::Met::Deleted)];
    Log(vcl::Widen(folder->name + ": wird gelöscht, sobald es nicht mehr in Gebrauch ist: ") +
        name);
    Met(::Met::InUse, name, {});
}

// Counted under kinds of its own, not as InUse: the file has left this folder, so InUseAlone must
// not offer its name for marking here. The path listed is the one it had before the move.
void RunReport::MovedAside(const std::wstring& name, bool marked) {
    const FolderRecord* folder = Current();
    if (!folder) return;
    Log(vcl::Widen(folder->name + ": in Gebrauch: ") + name);
    std::wstring path = PathOf(name);
    if (marked)
        Met(::Met::MovedAside, name,
            {"restart", path, L"in Gebrauch, beim nächsten Neustart entfernen: " + path, "inUse"});
    else
        Met(::Met::MovedUnmarked, name, {"stays", path, L"bleibt, in Gebrauch: " + path, "inUse"});
}

void RunReport::EntryKeptToTheEnd(const std::wstring& name, unsigned long error) {
    FolderRecord* folder = Current();
    if (!folder) return;
    Log(vcl::Widen(folder->name +
                   ": bis zum Ende des Laufs behalten, da ein Eintrag in Apps & Features es "
                   "startet: ") +
        name);
    // Counted as kept even where it could not be held, so that it stands in one count;
    // keptUninstallerStays records the failure beside it.
    Met(::Met::KeptToTheEnd, name, {});
    if (error == 0) return;
    folder->keptUninstallerStays = true;
    Log(WithError(vcl::Widen(folder->name + ": nicht zum Löschen am Ende zu halten: ") + name,
                  error));
    ListLine(ItemWithError("stays", "inUse", L"bleibt: ", PathOf(name), error));
}

void RunReport::EntryLimitReached() {
    if (FolderRecord* folder = Current()) {
        // Goes into the record because the counts cannot show that entries were left unseen.
        folder->limitReached = true;
        Log(folder->name + ": Grenze von 10001 Einträgen erreicht");
    }
}

void RunReport::FolderRefused(const std::string& reason) {
    // The first reason stands. When the folder is refused a second time, the list gets no second
    // line, Refusal keeps its answer, and End returns early.
    if (FolderRecord* folder = Current(); folder && folder->refusal.empty()) {
        folder->refusal = reason;
        ListLine({"stays", folder->Where(), vcl::Widen("abgelehnt: " + reason), "refused"});
    }
    End(FolderEnd::Refused, "abgelehnt: " + reason);
}

void RunReport::FolderNotEntered(const std::string& reason) {
    // Names the path as BeginFolder got it: a folder that is not entered may have no final path.
    if (const FolderRecord* folder = Current())
        ListLine(
            {"notEntered", folder->path, vcl::Widen("nicht betreten: " + reason), "notEntered"});
    End(FolderEnd::NotEntered, "nicht betreten: " + reason);
}

void RunReport::LinkRemoved(const std::wstring& path) {
    ListLine({"remove", path, L"entfernen, nur die Verknüpfung oder Abzweigung selbst: " + path,
              "link"});
    // Ends as Removed, as a real folder does, so FolderGoes is true although the link's target
    // still stands.
    End(FolderEnd::Removed,
        "war eine Verknüpfung oder Abzweigung: sie selbst entfernt, nicht ihr Ziel");
}

void RunReport::FolderRemoved() {
    if (const FolderRecord* folder = Current())
        ListLine({"remove", folder->finalPath, L"entfernen: " + folder->finalPath});
    End(FolderEnd::Removed, "entfernt");
}

std::string_view RunReport::FolderName() const {
    const FolderRecord* folder = Current();
    return folder ? std::string_view(folder->name) : std::string_view();
}

const std::vector<std::wstring>* RunReport::InUseAlone() const {
    const FolderRecord* folder = Current();
    // Null also when no file is in use, so a caller that gets a list has at least one name. The
    // list is the record's own: another entry reported as in use while a caller walks through it
    // can invalidate the walk.
    return folder && !folder->OthersRemain() && !folder->inUse.empty() ? &folder->inUse : nullptr;
}

bool RunReport::FolderEmptied() const {
    const FolderRecord* folder = Current();
    // A subfolder or an uninstaller kept to the end still lies in the folder, and the system
    // removes a folder only when it is empty.
    return folder && !folder->OthersRemain() && folder->inUse.empty() &&
           folder->Count(::Met::Subfolder) == 0 && folder->Count(::Met::KeptToTheEnd) == 0;
}

void RunReport::FolderKept(unsigned long error, bool inUseMarkedInPlace) {
    FolderRecord* folder = Current();
    if (!folder) return;
    const std::wstring& where = folder->Where();
    // EndOfFolderKept makes the decision; the cases put it into words for the list and the log.
    switch (EndOfFolderKept(*folder, error, inUseMarkedInPlace)) {
    case FolderEnd::Absent:
        ListLine({"absent", where, L"nicht vorhanden"});
        End(FolderEnd::Absent, "nicht vorhanden");
        break;
    case FolderEnd::InUse:
        ListLine({"restart", where, L"beim nächsten Neustart entfernen: " + where, "inUse"});
        End(FolderEnd::InUse, vcl::Format("mit %u Datei(en) in Gebrauch zum Entfernen beim "
                                          "nächsten Neustart vorgemerkt",
                                          unsigned(folder->inUse.size())));
        break;
    case FolderEnd::Subfolders:
        ListLine({"stays", where, L"bleibt mit den Unterordnern: " + where, "subfolder"});
        End(FolderEnd::Subfolders, "bleibt mit Unterordnern, die die Deinstallation nicht betritt");
        break;
    // The folder is still there at this point, but counts as removed because it goes with the
    // uninstaller at the run's end.
    case FolderEnd::Removed:
        ListLine({"remove", where, L"entfernen: " + where});
        End(FolderEnd::Removed, "wird am Ende des Laufs mit dem Deinstallationsprogramm entfernt");
        break;
    // An end that has no case above is recorded as Remains, with the error that kept the folder.
    default:
        ListLine({"stays", where, L"bleibt: " + where, "error", error});
        End(FolderEnd::Remains, vcl::Format("nicht entfernt (Fehler %lu)", error));
        break;
    }
}

void RunReport::End(FolderEnd end, const std::string& how) {
    FolderRecord* folder = Current();
    // A refused folder stays refused when its pass goes on to try the removal.
    if (!folder || folder->end == FolderEnd::Refused) return;
    folder->end = end;
    folder->how = how;
    // Left out when nothing was listed, as for a folder that does not exist.
    if (int listed = folder->Listed() + folder->selfAndParent; listed > 0) {
        int kept = folder->Count(::Met::KeptToTheEnd);
        int folders = folder->Count(::Met::Subfolder) + folder->selfAndParent;
        // "Not deleted" is what the other counts leave over. With 10 listed, 5 deleted, 1 kept to
        // the end, 1 subfolder and "." and "..", the folder entries are 3 and the rest is 10 - 5 -
        // 1 - 3 = 1.
        Log(vcl::Format("%s: %d Einträge gelistet, %d gelöscht, %d nicht gelöscht, "
                        "%d Ordnereinträge übergangen",
                        folder->name.c_str(), listed, folder->Count(::Met::Deleted),
                        listed - folder->Count(::Met::Deleted) - kept - folders, folders) +
            (kept ? vcl::Format(", %d bis zum Ende behalten", kept) : std::string()));
    }
    Log(folder->name + " " + how);
}

bool RunReport::FolderStays() const {
    const FolderRecord* folder = Current();
    // A folder that ended as InUse, Subfolders or NotEntered does not count as staying, though it
    // may still be there.
    return folder && (folder->end == FolderEnd::Remains || folder->end == FolderEnd::Refused);
}

bool RunReport::FolderGoes() const {
    const FolderRecord* folder = Current();
    // Can be true before the folder is gone: FolderKept also ends one as Removed when it goes at
    // the run's end.
    return folder && folder->end == FolderEnd::Removed;
}

std::string RunReport::Refusal() const {
    const FolderRecord* folder = Current();
    return folder ? folder->refusal : std::string();
}
