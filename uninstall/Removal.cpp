#include "Removal.h"

#include "AppsEntries.h"
#include "FolderGuard.h"
#include "StartMenus.h"

#include "vcl/platform/Registry.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/SystemFolders.h"
#include "vcl/platform/Text.h"

namespace {

constexpr const char* kProductKey = "SOFTWARE\\Brenzik\\Torvel98";
constexpr const char* kShellFoldersKey =
    "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\SHELL FOLDERS";
constexpr const char* kRightsNeeded = "Für die Deinstallation werden Administratorrechte benötigt.";
// Entries 0 to 10000 of a folder are processed, no more.
constexpr int kLastEntry = 10000;
constexpr const wchar_t* kRemovalNamespace = L"Torvel98";
constexpr const wchar_t* kRemovalMutexName = L"Torvel98-Deinstallation";

// Reads the value of the key opened (or not) in the registry, and logs what it read or why it
// read nothing.
// The value is read as stored, in wide characters: its ANSI form could name a look-alike folder
// ("Łódź" read as "Lodz").
std::wstring ReadLoggedValue(vcl::TRegistry& registry, bool opened, const char* key,
                             const char* value, RunReport& report) {
    std::string where = std::string("Registry ") + key + ", " + value + ": ";
    if (!opened) {
        report.Event(where + vcl::Format("Schlüssel nicht geöffnet (Fehler %ld)",
                                         long(registry.LastError())));
        return {};
    }
    std::wstring text = registry.ReadWideString(vcl::Widen(value));
    report.Event(vcl::Widen(where) +
                 (text.empty() ? vcl::Widen("leer oder nicht vorhanden") : text));
    return text;
}

// The dry run reads as the search for programs in use does: only to look.
Reading ReadingFor(const PassControls& controls) {
    return controls.OnlyLooks() ? Reading::OnlyToLook : Reading::ForRemoval;
}

// A lookup that raised: the message that the window shows for it, and the run has failed.
void ReportRegistryError(const char* value, const std::exception& error, const char* message,
                         RunReport& report) {
    report.StepFailed(std::string("Registry, ") + value + ": " + error.what());
    report.Message(message);
}

// Deletes the listed entries of the folder, one step of the bar each, until the list runs out
// (reading past its end raises) or, in the window, its bound is reached. Folders are listed
// too: they stay, and the bar steps all the same. Each entry is deleted by its own name, which
// the list's text may not hold ("Łódź" shows as "Lodz"), and judged by its attributes.
void DeleteListedEntries(const vcl::HeldFolder& folder, RunReport& report, PassControls controls,
                         KeptUninstallers* kept) {
    controls.fileList.ApplyFilePath(folder);
    int last = controls.KeepsTheBound() ? kLastEntry : controls.fileList.Count() - 1;
    for (int i = 0; i <= last; ++i) {
        vcl::FolderEntry entry{controls.fileList.FileName(i), controls.fileList.Attributes(i)};
        if (kept && kept->Holds(entry.name))
            report.EntryKeptToTheEnd(
                entry.name,
                kept->HoldForTheEnd(entry.name, controls.ReadOnly(), controls.OnlyLooks()));
        else
            DeleteEntry(folder, entry, report, controls);
        controls.progress.StepBy(1);
    }
    if (controls.KeepsTheBound()) report.EntryLimitReached();
}

// Windows does not remove a folder that is a current directory: the listing leaves one, and the
// program may have been started in the program folder (a shortcut's "Start in"). The system
// drive's root is there on every machine, drive C: not always.
void LeaveCurrentFolder() {
    std::wstring windows = vcl::WindowsFolder();
    SetCurrentDirectoryW(windows.substr(0, 3).c_str());
}

// Removes the emptied program folder; the uninstallers kept to the end keep it until then.
// Whether the folder is gone, or goes at the end.
bool RemoveProgramFolder(vcl::HeldFolder& folder, RunReport& report, const PassControls& controls) {
    if (!folder) return false;
    return RemoveEmptiedFolder(folder, report, controls) == 0 || report.FolderGoes();
}

// The running account's group, held open when found. A group that is refused raises as its
// removal would; a link or junction in its place is deleted itself, or raises when it cannot be.
GroupSearch OpenOwnGroup(const std::wstring& programs, const ProtectedFolders& guard,
                         RunReport& report, const PassControls& controls) {
    GroupSearch search;
    search.error = ERROR_FILE_NOT_FOUND;
    if (programs.empty()) return search;
    // "\Torvel 98" on the current drive is not the group.
    if (!IsFullFolderPath(programs)) {
        report.FolderRefused(Describe(Verdict::Missing));
        throw vcl::EInOutError(ERROR_FILE_NOT_FOUND);
    }
    StartMenuVisit own = OwnStartMenu(programs);
    if (!own.folder) {
        search.error = ERROR_PATH_NOT_FOUND;
        return search;
    }
    search = FindGroup(own, guard, report);
    if (search.outcome == GroupSearch::Link &&
        !RemoveLinkInPlaceOfGroup(own.folder, report, controls))
        throw vcl::EInOutError(search.error);
    if (search.outcome == GroupSearch::Refused) throw vcl::EInOutError(search.error);
    return search;
}

// The window does not tell of success while the group stays in another start menu: it breaks
// off with the reason, as for the running account's own group.
void BreakOffWhereTheGroupStays(const OtherStartMenus& others) {
    if (others.failure) throw vcl::EInOutError(others.failure);
}

} // namespace

// A product key that exists but may not be opened is no absence: the run would delete nothing
// and report success.
std::wstring ReadProgramPath(RunReport& report, Reading reading) {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    bool opened = reading == Reading::ForRemoval ? registry.OpenKey(kProductKey, false)
                                                 : registry.OpenKeyReadOnly(kProductKey);
    std::wstring path = ReadLoggedValue(registry, opened, kProductKey, "Pfad", report);
    if (!opened && registry.LastError() == ERROR_ACCESS_DENIED) throw vcl::Exception(kRightsNeeded);
    return path;
}

std::wstring ReadProgramsPath(RunReport& report, Reading reading) {
    vcl::TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    bool opened = reading == Reading::ForRemoval ? registry.OpenKey(kShellFoldersKey, true)
                                                 : registry.OpenKeyReadOnly(kShellFoldersKey);
    return ReadLoggedValue(registry, opened, kShellFoldersKey, "Programs", report);
}

void DeleteListedEntriesQuietly(const vcl::HeldFolder& folder, RunReport& report,
                                PassControls controls, KeptUninstallers* kept) {
    // The listing ends where the list does (its index beyond the last entry), or at once for a
    // folder that cannot be listed; any other error is the run's.
    try {
        DeleteListedEntries(folder, report, controls, kept);
    } catch (const vcl::EStringListError&) {
    } catch (const vcl::EInOutError&) {
    }
}

vcl::HeldFolder OpenProgramFolder(const std::wstring& path, const ProtectedFolders& guard,
                                  RunReport& report) {
    if (path.empty()) return {};
    if (!IsFullFolderPath(path)) {
        report.FolderRefused(Describe(Verdict::Missing));
        return {};
    }
    auto folder = vcl::HeldFolder::Open(path);
    if (!folder) return folder;
    if (!ReachedWithoutLinks(folder, path)) {
        report.Event(L"Programmordner: geöffnet als " + folder.FinalPath().ValueOr(L"?"));
        report.FolderRefused("Verknüpfung oder Abzweigung auf dem Weg zum Ordner");
        return {};
    }
    Verdict verdict = guard.Judge(folder);
    report.Judged(verdict, folder);
    if (verdict != Verdict::Usable) return {};
    return folder;
}

void DeleteProgramFolder(RunReport& report, const MachineSurvey& machine, PassControls controls,
                         KeptUninstallers& kept) {
    LeaveCurrentFolder();
    std::wstring path;
    try {
        path = ReadProgramPath(report, ReadingFor(controls));
    } catch (const vcl::ERegistryException& error) {
        ReportRegistryError("Pfad", error, "Registry Fehler! 092", report);
    }
    report.BeginFolder("Programmordner", path, Pass::ProgramFolder);
    // A folder that could be the wrong one counts as none: nothing is deleted, 095 follows.
    auto opened = OpenProgramFolder(path, machine.guard, report);
    if (opened) {
        kept = KeptUninstallers(std::move(opened));
        DeleteListedEntriesQuietly(kept.Folder(), report, controls, &kept);
    } else {
        report.FolderKept(path.empty() ? ERROR_FILE_NOT_FOUND : opened.Error());
    }
    LeaveCurrentFolder();
    if (!RemoveProgramFolder(kept.Folder(), report, controls))
        report.Message("Verzeichnis konnte nicht gelöscht werden! 095");
}

void DeleteProgramGroup(RunReport& report, const MachineSurvey& machine, PassControls controls) {
    const ProtectedFolders& guard = machine.guard;
    std::wstring ownPrograms;
    try {
        ownPrograms = ReadProgramsPath(report, ReadingFor(controls));
    } catch (const vcl::ERegistryException& error) {
        ReportRegistryError("Programs", error, "Registry Fehler! 093", report);
    }
    OtherStartMenus others =
        RemoveGroupsFromOtherStartMenus(ownPrograms, guard, machine.startMenus, report, controls);
    report.BeginFolder("Gruppe", ownPrograms, Pass::OwnGroup);
    GroupSearch own;
    try {
        own = OpenOwnGroup(ownPrograms, guard, report, controls);
    } catch (const vcl::EInOutError&) {
        LeaveCurrentFolder();
        throw;
    }
    if (own.outcome != GroupSearch::Found) {
        LeaveCurrentFolder();
        if (own.outcome == GroupSearch::NoGroup) {
            report.FolderKept(own.error);
            // Another administrator, or the system account, has no group of his own: the one
            // that the user who installed the product had is gone, and that was the removal.
            if (others.removed == 0) throw vcl::EInOutError(own.error);
            report.Event("Gruppe: im eigenen Startmenü keine, in anderen entfernt");
        }
        BreakOffWhereTheGroupStays(others);
        controls.progress.StepIt();
        return;
    }
    DeleteListedEntriesQuietly(own.group, report, controls);
    LeaveCurrentFolder();
    if (unsigned long error = RemoveEmptiedFolder(own.group, report, controls))
        throw vcl::EInOutError(error);
    BreakOffWhereTheGroupStays(others);
    controls.progress.StepIt();
}

ProgramsInUse FindProgramsOfTheProduct(const MachineSurvey& machine, RunReport& report) {
    // Reading the values and judging the folders again is no event of the run.
    // A value that cannot be read leaves its folder out of the search: the removal's own step
    // reads it again and reports it.
    RunReport quiet(RunReport::Mode::Quiet);
    std::wstring path, programs;
    try {
        path = ReadProgramPath(quiet, Reading::OnlyToLook);
    } catch (const vcl::Exception&) {
    }
    try {
        programs = ReadProgramsPath(quiet, Reading::OnlyToLook);
    } catch (const vcl::Exception&) {
    }
    vcl::HeldFolder folder = OpenProgramFolder(path, machine.guard, quiet);
    std::vector<std::wstring> files = folder.FilePaths();
    for (std::wstring& file :
         GroupFilesOfEveryStartMenu(programs, machine.guard, machine.startMenus, report))
        files.push_back(std::move(file));
    return ProgramsInUse::Find(folder, files, report);
}

void RemoveProduct(RunReport& report, const MachineSurvey& machine, PassControls controls,
                   KeptUninstallers& kept) {
    DeleteProgramFolder(report, machine, controls, kept);
    DeleteProgramGroup(report, machine, controls);
    controls.progress.StepIt();
}

int EndRemoval(RunReport& report, KeptUninstallers& kept, const AppsEntries& entries,
               const std::vector<Profile>& profiles, const PassControls& controls) {
    bool onlyLook = controls.OnlyLooks();
    Outcome outcome = report.Conclusion();
    if (RemovalFinished(outcome.code) && !kept.HandOver(report, onlyLook))
        outcome = report.Conclusion();
    entries.SettleAfter(outcome.code, kept.Folder(), kept.FolderPath(), profiles, report, onlyLook);
    if (RemovalFinished(outcome.code))
        kept.DeleteHeld(report, onlyLook);
    else
        kept.KeepForTheEntries(report);
    report.Concluded(outcome);
    return outcome.code;
}

vcl::TMachineMutex RemovalMutex() {
    return vcl::TMachineMutex(kRemovalMutexName, vcl::AdministratorsNamespace(kRemovalNamespace));
}
