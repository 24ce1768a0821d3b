#include "RunReport.h"

#include "AdminFolder.h"

#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"

#include <windows.h>

#include <algorithm>

namespace {

// The program folder and the running account's group: a run that did not end both has failed.
constexpr ptrdiff_t kRequiredFolders = 2;

bool IsFolderEntry(const std::string& listed) {
    return listed.size() >= 2 && listed.front() == '[' && listed.back() == ']';
}

bool IsDotEntry(const std::string& listed) {
    return listed == "[.]" || listed == "[..]";
}

// Another process holds the file open without letting it be deleted.
bool InUse(unsigned long error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE;
}

} // namespace

RunReport::~RunReport() {
    for (auto& [volume, folder] : restartFolders_)
        folder.Remove();
}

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

void RunReport::BeginFolder(const std::string& name, const std::wstring& path, bool required) {
    Folder folder;
    folder.name = name;
    folder.required = required;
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
    } else if (IsFolderEntry(listed)) {
        ++folder->folders;
        if (IsDotEntry(listed)) return;
        folder->othersRemain = true;
        Log(folder->name + ": Unterordner bleibt: " + listed);
    } else {
        ++folder->failed;
        if (InUse(error) || (error == ERROR_ACCESS_DENIED && runningFiles_.Holds(held, name))) {
            if (mode_ == Mode::Unattended && MovedForRestart(held, name)) {
                Log(folder->name + ": in Gebrauch: " + listed);
                return;
            }
            folder->inUse.push_back(name);
            if (!folder->wayOnlyAdministrators)
                folder->wayOnlyAdministrators = OnlyAdministratorsCanChangeTheWay(held);
        } else
            folder->othersRemain = true;
        Log(vcl::Format("%s: nicht gelöscht: %s (Fehler %lu)", folder->name.c_str(), listed.c_str(),
                        error));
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

void RunReport::FolderHandedOver() {
    End(FolderEnd::Removed, "wird nach dem Ende vom Hilfsprogramm entfernt");
}

void RunReport::LinkRemoved() {
    End(FolderEnd::Removed,
        "war eine Verknüpfung oder Abzweigung: sie selbst entfernt, nicht ihr Ziel");
}

void RunReport::FolderRemoved() {
    End(FolderEnd::Removed, "entfernt");
}

void RunReport::FolderKept(unsigned long error) {
    Folder* folder = Current();
    if (!folder) return;
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (folder->listed == 0 && missing) {
        End(FolderEnd::Absent, "nicht vorhanden");
    } else if (mode_ == Mode::Unattended && !folder->othersRemain && !folder->inUse.empty() &&
               MarkForRestart(*folder)) {
        End(FolderEnd::InUse, vcl::Format("mit %u Datei(en) in Gebrauch zum Entfernen beim "
                                          "nächsten Neustart vorgemerkt",
                                          unsigned(folder->inUse.size())));
    } else {
        End(FolderEnd::Remains, vcl::Format("nicht entfernt (Fehler %lu)", error));
    }
}

void RunReport::FolderUnreachable(unsigned long error) {
    End(FolderEnd::Unreachable, vcl::Format("nicht erreichbar (Fehler %lu)", error));
}

void RunReport::End(FolderEnd end, const std::string& how) {
    Folder* folder = Current();
    // A refused folder stays refused when its pass goes on to try the removal.
    if (!folder || folder->end == FolderEnd::Refused) return;
    folder->end = end;
    if (folder->listed > 0)
        Log(vcl::Format("%s: %d Einträge gelistet, %d gelöscht, %d nicht gelöscht, "
                        "%d Ordnereinträge übergangen",
                        folder->name.c_str(), folder->listed, folder->deleted, folder->failed,
                        folder->folders));
    Log(folder->name + " " + how);
}

// The restart-time deletion goes by path. A file in use is first moved, on its own volume, into
// a folder that only administrators can change, and named there: the folder it came from may be
// one that a user can swap for a junction before the restart. Each mark of a file is followed
// by one of that folder, which goes once it is empty.
bool RunReport::MovedForRestart(const vcl::HeldFolder& held, const std::wstring& name) {
    const vcl::HeldFolder* target = RestartFolderFor(held);
    if (!target) return false;
    std::wstring newName = vcl::Widen(vcl::Format("%d ", ++moved_)) + name;
    if (DWORD error = held.MoveFileInto(name, *target, newName)) {
        Log(vcl::Format("nicht in den Ordner für den Neustart verschoben (Fehler %lu): ", error) +
            vcl::Narrow(name));
        return false;
    }
    std::wstring folder = target->FinalPath();
    std::wstring path = vcl::ExcludeTrailingBackslash(folder) + L"\\" + newName;
    bool marked = MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) &&
                  MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    Log((marked ? L"beim nächsten Neustart: " : L"nicht zum Neustart vorgemerkt: ") + path);
    // A file that is out of the product's folder but marked nowhere would stay for good.
    if (!marked) stepFailed_ = true;
    restartNeeded_ = true;
    return true;
}

const vcl::HeldFolder* RunReport::RestartFolderFor(const vcl::HeldFolder& held) {
    std::wstring volume = vcl::GrownText([&](wchar_t* buffer, DWORD size) {
        if (GetVolumePathNameW(held.FinalPath().c_str(), buffer, size))
            return DWORD(wcslen(buffer));
        return DWORD(0);
    });
    if (volume.empty()) return nullptr;
    for (const auto& [onVolume, folder] : restartFolders_)
        if (vcl::SameText(onVolume, volume)) return folder ? &folder : nullptr;
    std::wstring made =
        MakeAdminOnlyFolder(volume, L"Torvel98-Neustart-", FolderNaming::Unguessable);
    if (made.empty()) return nullptr;
    restartFolders_.emplace_back(volume, vcl::HeldFolder::Open(made));
    vcl::HeldFolder& folder = restartFolders_.back().second;
    // Where the volume's root lies in a folder that users may change, a mark there could be
    // turned elsewhere as well: the folder goes again at once, unused.
    if (!folder || !OnlyAdministratorsCanChangeTheWay(folder)) {
        Log(L"Ordner für den Neustart nicht verwendet, Benutzer können den Weg ändern: " + made);
        folder.Remove();
        return nullptr;
    }
    return &folder;
}

// The files first, then their folder, which is empty by then: the system removes them in the
// order they were marked. The marks go by path, and are made only where no user can change the
// way: otherwise the user could put a junction in the way before the restart, and the system
// would delete there what the user chose.
bool RunReport::MarkForRestart(const Folder& folder) {
    if (folder.finalPath.empty()) return false;
    if (!folder.wayOnlyAdministrators.value_or(false)) {
        for (const std::wstring& name : folder.inUse)
            Log(vcl::Widen(folder.name +
                           ": bleibt, da Benutzer den Weg zur Datei ändern können: ") +
                vcl::ExcludeTrailingBackslash(folder.finalPath) + L"\\" + name +
                L" (das Programm schließen, das sie verwendet, und die Deinstallation erneut "
                L"ausführen)");
        return false;
    }
    for (const std::wstring& name : folder.inUse) {
        std::wstring path = vcl::ExcludeTrailingBackslash(folder.finalPath) + L"\\" + name;
        if (!MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
        Log(vcl::Widen(folder.name + ": beim nächsten Neustart: ") + path);
    }
    return MoveFileExW(folder.finalPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool RunReport::FolderStays() const {
    const Folder* folder = Current();
    return folder && (folder->end == FolderEnd::Remains || folder->end == FolderEnd::Refused);
}

std::string RunReport::Refusal() const {
    const Folder* folder = Current();
    return folder ? folder->refusal : std::string();
}

int RunReport::ExitCode() const {
    auto ended = [](const Folder& f) { return f.end.has_value(); };
    auto is = [](FolderEnd end) { return [end](const Folder& f) { return f.end == end; }; };
    auto required = [](const Folder& f) { return f.required; };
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
