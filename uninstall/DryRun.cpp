#include "DryRun.h"

#include "AppsEntries.h"
#include "Removal.h"
#include "RunReport.h"
#include "StartMenus.h"

#include "vcl/platform/Console.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

namespace {

// Entries 0 to 10000 of a folder's list are removed, no more.
constexpr size_t kListedEntries = 10001;

class List {
public:
    explicit List(vcl::TLogFile& log) : log_(log) {}

    void Line(const std::wstring& text) {
        console_.WriteLine(text);
        log_.Write(L"Liste: " + text);
    }
    void Line(const std::string& text) { Line(vcl::Widen(text)); }
    // Something that the removal would leave or refuse.
    void Stays(const std::wstring& text) {
        stays_ = true;
        Line(text);
    }
    void Stays(const std::string& text) { Stays(vcl::Widen(text)); }
    bool SomethingStays() const { return stays_; }

private:
    vcl::TLogFile& log_;
    vcl::ConsoleOutput console_;
    bool stays_ = false;
};

std::wstring PathIn(const vcl::HeldFolder& folder, const std::wstring& name) {
    return vcl::JoinPath(folder.FinalPath(), name);
}

// What the pass would do with each entry and then with the folder: files deleted, subfolders
// left, and with them the folder. Only the program folder has kept uninstallers: they are listed
// with the run's end (ListKeptUninstallers), and its subfolders are its users', which stay by
// design.
void ListFolder(const vcl::HeldFolder& folder, List& list, const KeptUninstallers* kept = nullptr) {
    std::vector<vcl::FolderEntry> entries = folder.List();
    bool stays = entries.size() > kListedEntries;
    bool subfolders = false;
    if (stays) entries.resize(kListedEntries);
    for (const vcl::FolderEntry& entry : entries) {
        if (entry.IsSelfOrParent() || (kept && kept->Holds(entry.name))) continue;
        std::wstring path = PathIn(folder, entry.name);
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (kept)
                subfolders = true;
            else
                stays = true;
            list.Line(L"bleibt, Unterordner: " + path);
        } else {
            list.Line(L"löschen: " + path);
        }
    }
    if (entries.size() == kListedEntries && stays)
        list.Line(vcl::Format("bleibt: die Einträge nach den ersten %u", unsigned(kListedEntries)));
    if (stays)
        list.Stays(L"bleibt: " + folder.FinalPath());
    else if (subfolders)
        list.Line(L"bleibt mit den Unterordnern: " + folder.FinalPath());
    else
        list.Line(L"entfernen: " + folder.FinalPath());
}

void ListProgramFolder(const MachineSurvey& machine, KeptUninstallers& kept, List& list) {
    RunReport quiet(RunReport::Mode::Quiet);
    std::wstring path;
    try {
        path = ReadProgramPath(quiet, Reading::OnlyToLook);
    } catch (const vcl::ERegistryException& error) {
        list.Stays(std::string("Programmordner: Registry Fehler! 092: ") + error.what());
        return;
    } catch (const std::exception& error) {
        list.Stays(std::string("Programmordner: ") + error.what());
        return;
    }
    if (path.empty()) {
        list.Line("Programmordner: keiner eingetragen");
        return;
    }
    list.Line(L"Programmordner: " + path);
    quiet.BeginFolder("Programmordner", path, Pass::ProgramFolder);
    vcl::HeldFolder folder = OpenProgramFolder(path, machine.guard, quiet);
    if (folder) {
        kept = KeptUninstallers(std::move(folder), machine.profiles);
        ListFolder(kept.Folder(), list, &kept);
    } else if (!quiet.Refusal().empty())
        list.Stays("abgelehnt: " + quiet.Refusal());
    else if (folder.Error() == ERROR_FILE_NOT_FOUND || folder.Error() == ERROR_PATH_NOT_FOUND)
        list.Line("nicht vorhanden");
    else
        list.Stays(vcl::Format("nicht zu öffnen (Fehler %lu)", folder.Error()));
}

void ListGroup(const StartMenuVisit& menu, const ProtectedFolders& guard, List& list) {
    list.Line(vcl::Widen(menu.name + ": ") +
              (menu.programs.empty() ? vcl::Widen("keiner eingetragen") : menu.programs));
    if (std::string why = NotEnteredBecause(menu); !why.empty()) {
        list.Line("nicht betreten: " + why);
        return;
    }
    if (!menu.folder) {
        list.Line("kein Programs-Ordner");
        return;
    }
    RunReport quiet(RunReport::Mode::Quiet);
    GroupSearch search = FindGroup(menu, guard, quiet);
    switch (search.outcome) {
    case GroupSearch::NoGroup:
        list.Line("keine Gruppe");
        break;
    case GroupSearch::Refused:
        list.Stays("abgelehnt: " + search.refusal);
        break;
    case GroupSearch::Link:
        list.Line(L"entfernen, nur die Verknüpfung oder Abzweigung selbst: " +
                  PathIn(menu.folder, L"Torvel 98"));
        break;
    case GroupSearch::Found:
        ListFolder(search.group, list);
        break;
    }
}

void ListGroups(const MachineSurvey& machine, List& list) {
    RunReport quiet(RunReport::Mode::Quiet);
    std::wstring ownPrograms;
    try {
        ownPrograms = ReadProgramsPath(quiet, Reading::OnlyToLook);
    } catch (const std::exception& error) {
        list.Stays(std::string("Gruppe: Registry Fehler! 093: ") + error.what());
    }
    StartMenuVisit own = OwnStartMenu(ownPrograms);
    const StartMenuVisit* ownMenu = machine.startMenus.Holding(own.folder);
    for (const StartMenuVisit& menu : machine.startMenus.All())
        if (Visited(menu, ownMenu)) ListGroup(menu, machine.guard, list);
    ListGroup(own, machine.guard, list);
}

// Only a removal that leaves nothing takes the entries with it.
void ListAppsEntries(const MachineSurvey& machine, List& list) {
    const wchar_t* done = list.SomethingStays() ? L"bleibt" : L"entfernen";
    for (const std::wstring& name : AppsEntries::OfThisProgram().Names(machine.profiles))
        list.Line(std::wstring(done) + L", Eintrag in Apps & Features: " + name);
}

// The uninstallers that entries start go only with the entries: as the last thing of a removal
// that leaves nothing, or not at all.
void ListKeptUninstallers(const KeptUninstallers& kept, List& list) {
    const wchar_t* done = list.SomethingStays() ? L"bleibt für den Eintrag in Apps & Features: "
                                                : L"löschen zuletzt: ";
    for (const std::wstring& path : kept.Paths())
        list.Line(done + path);
}

void ListProgramsInUse(const MachineSurvey& machine, List& list) {
    RunReport quiet(RunReport::Mode::Quiet);
    std::string names = FindProgramsOfTheProduct(machine, quiet).Names();
    for (size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos;
         start = end + 1)
        list.Line("zum Beenden auffordern: " + names.substr(start, end - start));
}

} // namespace

int ListWhatARemovalWouldDo(vcl::TLogFile& log) {
    List list(log);
    list.Line("Torvel 98: was eine Deinstallation täte (nichts wird geändert)");
    vcl::TMachineMutex mutex = RemovalMutex();
    if (mutex.Exists() && !mutex.Take(0)) {
        list.Line("Eine andere Deinstallation entfernt gerade Torvel 98");
        list.Line(vcl::Format("Exitcode %d", int(kExitAnotherRun)));
        return kExitAnotherRun;
    }
    MachineSurvey machine;
    ListProgramsInUse(machine, list);
    KeptUninstallers kept;
    ListProgramFolder(machine, kept, list);
    ListGroups(machine, list);
    ListKeptUninstallers(kept, list);
    ListAppsEntries(machine, list);
    int code = list.SomethingStays() ? kExitFailure : kExitSuccess;
    list.Line(vcl::Format("Exitcode %d", code));
    return code;
}
