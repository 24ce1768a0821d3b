#include "StartMenus.h"

#include "Profiles.h"
#include "ProgramsInUse.h"

#include "vcl/platform/Paths.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr const wchar_t* kGroupFolder = L"Torvel 98";
constexpr const wchar_t* kDefaultPrograms =
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";

struct StartMenu {
    std::string name;
    std::wstring programs;
};

// The all-users start menu first, then each profile's.
std::vector<StartMenu> StartMenusOfTheMachine() {
    std::vector<StartMenu> menus{
        {"Gruppe (alle Benutzer)", AllUsersShellFolder(L"Common Programs")}};
    for (const Profile& profile : ListedProfiles())
        menus.push_back({"Gruppe (Profil " + vcl::Narrow(profile.sid) + ")",
                         ProfileShellFolder(profile, L"Programs", kDefaultPrograms)});
    return menus;
}

// Whether the folder holds an entry of that name, of whatever kind.
bool HoldsEntry(const vcl::HeldFolder& folder, std::wstring_view name) {
    for (const vcl::FolderEntry& entry : folder.List())
        if (vcl::SameText(entry.name, name)) return true;
    return false;
}

// Every entry of the group through its handle, by its own name; subfolders stay.
void DeleteEntries(const vcl::HeldFolder& group, RunReport& report) {
    for (const vcl::FolderEntry& entry : group.List()) {
        if (entry.IsSelfOrParent()) continue;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            report.Entry(group, "[" + vcl::Narrow(entry.name) + "]", entry.name, false, 0);
            continue;
        }
        bool deleted = group.DeleteFile(entry.name);
        report.Entry(group, vcl::Narrow(entry.name), entry.name, deleted,
                     deleted ? 0 : GetLastError());
    }
}

// Each Programs folder once: the running account's is its own pass's, and the profile list may
// name the same folder twice.
bool FirstMeeting(const vcl::HeldFolder& programs, std::vector<vcl::FileIdentity>& seen) {
    vcl::FileIdentity identity = programs.Identity();
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) return false;
    seen.push_back(identity);
    return true;
}

bool RemoveGroupIn(const StartMenu& menu, const ProtectedFolders& guard,
                   std::vector<vcl::FileIdentity>& seen, RunReport& report) {
    vcl::HeldFolder programs = OpenProgramsFolder(menu.programs);
    if (programs && !FirstMeeting(programs, seen)) {
        report.Event(vcl::Widen(menu.name + ": schon betrachtet: ") + menu.programs);
        return false;
    }
    report.BeginFolder(menu.name, menu.programs, false);
    if (!programs) {
        // A roaming profile that is not there, or a folder this account may not look into.
        if (programs.Error() == ERROR_PATH_NOT_FOUND || programs.Error() == ERROR_BAD_PATHNAME)
            report.FolderKept(ERROR_PATH_NOT_FOUND);
        else
            report.FolderUnreachable(programs.Error());
        return false;
    }
    GroupSearch search = FindGroup(programs, guard, report);
    if (search.outcome == GroupSearch::NoGroup) report.FolderKept(search.error);
    if (search.outcome != GroupSearch::Found) return false;
    DeleteEntries(search.group, report);
    if (DWORD error = search.group.Remove()) {
        report.FolderKept(error);
        return false;
    }
    report.FolderRemoved();
    return true;
}

} // namespace

vcl::HeldFolder OpenProgramsFolder(const std::wstring& path) {
    if (!IsFullFolderPath(path)) return vcl::HeldFolder::NotOpened(ERROR_BAD_PATHNAME);
    auto folder = vcl::HeldFolder::Open(path);
    if (folder.Error() == ERROR_FILE_NOT_FOUND)
        return vcl::HeldFolder::NotOpened(ERROR_PATH_NOT_FOUND);
    return folder;
}

GroupSearch FindGroup(const vcl::HeldFolder& programs, const ProtectedFolders& guard,
                      RunReport& report) {
    GroupSearch search;
    search.error = ERROR_FILE_NOT_FOUND;
    if (IsRootFolder(programs)) {
        report.FolderRefused(Describe(Verdict::Root));
        search.outcome = GroupSearch::Refused;
        return search;
    }
    // Only a real folder directly in the Programs folder is the group: a link or junction of
    // that name may lead anywhere.
    auto group = programs.Child(kGroupFolder);
    if (!group) {
        search.error = group.Error();
        bool other = HoldsEntry(programs, kGroupFolder);
        search.outcome = other ? GroupSearch::Refused : GroupSearch::NoGroup;
        if (other) report.FolderRefused("kein echter Ordner im Programs-Ordner");
        return search;
    }
    Verdict verdict = guard.Judge(group);
    report.Judged(verdict, group);
    if (verdict != Verdict::Usable) {
        search.outcome = GroupSearch::Refused;
        return search;
    }
    search.outcome = GroupSearch::Found;
    search.group = std::move(group);
    return search;
}

int RemoveGroupsFromOtherStartMenus(const std::wstring& ownPrograms, const ProtectedFolders& guard,
                                    RunReport& report) {
    std::vector<vcl::FileIdentity> seen;
    if (vcl::HeldFolder own = OpenProgramsFolder(ownPrograms)) seen.push_back(own.Identity());
    int removed = 0;
    for (const StartMenu& menu : StartMenusOfTheMachine())
        if (RemoveGroupIn(menu, guard, seen, report)) ++removed;
    return removed;
}

std::vector<std::wstring> GroupFilesOfEveryStartMenu(const std::wstring& ownPrograms,
                                                     const ProtectedFolders& guard) {
    // Looking is no event of the run: the passes report what they find.
    RunReport quiet;
    std::vector<std::wstring> files;
    std::vector<StartMenu> menus = StartMenusOfTheMachine();
    menus.push_back({"Gruppe", ownPrograms});
    for (const StartMenu& menu : menus) {
        vcl::HeldFolder programs = OpenProgramsFolder(menu.programs);
        if (!programs) continue;
        GroupSearch search = FindGroup(programs, guard, quiet);
        if (search.outcome != GroupSearch::Found) continue;
        for (std::wstring& file : FilePathsIn(search.group))
            files.push_back(std::move(file));
    }
    return files;
}
