#include "StartMenus.h"

#include "Profiles.h"

#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <windows.h>

#include <algorithm>
#include <optional>

namespace {

constexpr const wchar_t* kGroupFolder = L"Torvel 98";
constexpr const wchar_t* kDefaultPrograms =
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";

struct StartMenu {
    std::string name;
    std::wstring programs;
    // The folder of the profile whose start menu it is; empty for the all-users start menu.
    std::wstring profile;
};

// The all-users start menu first, then each profile's.
std::vector<StartMenu> StartMenusOfTheMachine(const std::vector<Profile>& profiles) {
    std::vector<StartMenu> menus{
        {"Gruppe (alle Benutzer)", AllUsersShellFolder(L"Common Programs"), {}}};
    for (const Profile& profile : profiles)
        menus.push_back({"Gruppe (Profil " + vcl::Narrow(profile.sid) + ")",
                         ProfileShellFolder(profile, L"Programs", kDefaultPrograms),
                         profile.folder});
    return menus;
}

// The Programs folder held, or why it is not entered.
struct ProgramsOpening {
    vcl::HeldFolder folder;
    const char* refusal = nullptr;
    bool root = false;
};

// The path below the folder ("A\B" of "C:\P\A\B" below "C:\P"), compared as text; none when
// the path does not lie inside the folder.
std::optional<std::wstring> PathBelow(const std::wstring& folder, const std::wstring& path) {
    std::wstring base = vcl::ExcludeTrailingBackslash(vcl::FullPathName(folder));
    std::wstring full = vcl::ExcludeTrailingBackslash(vcl::FullPathName(path));
    if (base.empty() || full.size() <= base.size() + 1 || full[base.size()] != L'\\' ||
        !vcl::SameText(std::wstring_view(full).substr(0, base.size()), base))
        return std::nullopt;
    return full.substr(base.size() + 1);
}

// A missing folder is no failure: a profile without a start menu, a roaming one not there.
vcl::HeldFolder Missing(const vcl::HeldFolder& folder) {
    bool missing = folder.Error() == ERROR_FILE_NOT_FOUND || folder.Error() == ERROR_DIRECTORY;
    return vcl::HeldFolder::NotOpened(missing ? ERROR_PATH_NOT_FOUND : folder.Error());
}

// A profile's folder and the values of its hive are its user's to shape: a link laid on the way,
// or a value that names another place, would lead the removal into someone else's folder, and a
// network path would make this account connect where the user chooses. The Programs folder is
// entered only inside the profile's folder, each step from there opened as a real folder, and the
// profile's folder only where its path leads without a link. Nothing is opened before the text
// says it lies there. What the profile's folder shows on the way (its final path, its entries,
// the real folders down to its Programs folder), the finder learns.
ProgramsOpening OpenProfilePrograms(const StartMenu& menu, vcl::FinalPathFinder& finder) {
    if (menu.programs.empty()) return {vcl::HeldFolder::NotOpened(ERROR_PATH_NOT_FOUND)};
    if (!IsLocalFolderPath(menu.programs) || !IsLocalFolderPath(menu.profile))
        return {{}, "kein lokaler Pfad"};
    std::optional<std::wstring> below = PathBelow(menu.profile, menu.programs);
    if (!below) return {{}, "nicht im Ordner des Profils"};
    auto profile = vcl::HeldFolder::Open(menu.profile);
    if (!profile) return {Missing(profile)};
    std::wstring reached = profile.FinalPath().ValueOr({});
    if (!ReachedWithoutLinks(reached, menu.profile))
        return {{}, "Ordner des Profils über eine Verknüpfung oder Abzweigung erreicht"};
    finder.Reached(menu.profile, reached);
    finder.Listed(reached, profile.List());
    auto programs = profile.Descendant(*below);
    if (programs.Error() == ERROR_CANT_ACCESS_FILE)
        return {{}, "Verknüpfung oder Abzweigung auf dem Weg vom Ordner des Profils"};
    if (!programs) return {Missing(programs)};
    finder.Reached(menu.profile, reached, *below);
    // Reached through real folders below the profile's, it is no root.
    return {std::move(programs)};
}

// A folder held is a root or not for good.
ProgramsOpening OpenedWithItsPlace(vcl::HeldFolder folder) {
    bool root = folder && IsRootFolder(folder);
    return {std::move(folder), nullptr, root};
}

ProgramsOpening OpenStartMenu(const StartMenu& menu, vcl::FinalPathFinder& finder) {
    if (!menu.profile.empty()) return OpenProfilePrograms(menu, finder);
    return OpenedWithItsPlace(OpenProgramsFolder(menu.programs));
}

// Whether a folder's entries hold one of that name, of whatever kind.
bool HoldsEntry(const std::vector<vcl::FolderEntry>& entries, std::wstring_view name) {
    return std::any_of(entries.begin(), entries.end(), [&](const vcl::FolderEntry& entry) {
        return vcl::SameText(entry.name, name);
    });
}

// Every entry of the group through its handle, by its own name; subfolders stay.
void DeleteEntries(const vcl::HeldFolder& group, RunReport& report, const PassControls& controls) {
    for (const vcl::FolderEntry& entry : group.List())
        if (!entry.IsSelfOrParent()) DeleteEntry(group, entry, report, controls);
}

// How one start menu's pass ended: whether its group went, and otherwise why it stays (the
// system's error code; 0 when there was none to remove).
struct PassEnd {
    bool removed = false;
    unsigned long failure = 0;
};

PassEnd RemoveGroupIn(const StartMenuVisit& menu, bool metBefore, const ProtectedFolders& guard,
                      RunReport& report, const PassControls& controls) {
    const vcl::HeldFolder& programs = menu.folder;
    if (metBefore) {
        report.Event(vcl::Widen(menu.name + ": schon betrachtet: ") + menu.programs);
        return {};
    }
    report.BeginFolder(menu.name, menu.programs, Pass::OtherGroup);
    // Another user's start menu that the run may not enter, or cannot, is named; what it holds
    // is no group that the run found and left.
    if (std::string why = NotEnteredBecause(menu); !why.empty()) {
        report.FolderNotEntered(why);
        return {};
    }
    if (!programs) {
        report.FolderKept(ERROR_PATH_NOT_FOUND);
        return {};
    }
    GroupSearch search = FindGroup(menu, guard, report);
    // What this program refuses to touch, it is denied.
    if (search.outcome == GroupSearch::Link)
        return RemoveLinkInPlaceOfGroup(programs, report, controls)
                   ? PassEnd{true, 0}
                   : PassEnd{false, ERROR_ACCESS_DENIED};
    if (search.outcome == GroupSearch::NoGroup) report.FolderKept(search.error);
    if (search.outcome == GroupSearch::Refused) return {false, ERROR_ACCESS_DENIED};
    if (search.outcome != GroupSearch::Found) return {};
    DeleteEntries(search.group, report, controls);
    if (unsigned long error = RemoveEmptiedFolder(search.group, report, controls))
        // Files in use that go at the next restart are no group that stays.
        return {false, report.FolderStays() ? error : 0};
    return {true, 0};
}

// The files of a user's group that another process holds so that they could not be deleted,
// found by the run's own opens through the group's handle: the Restart Manager would open them
// by their paths, and a link that the user laid in place of one after the group was judged could
// lead it to a server. An open that another's oplock would hold up returns at once and counts.
std::vector<std::wstring> FilesInUse(const vcl::HeldFolder& group) {
    std::vector<std::wstring> inUse;
    // Only named in the log: a group without a final path names its files by their names alone.
    std::wstring folder = group.FinalPath().ValueOr({});
    for (const vcl::FolderEntry& entry : group.List()) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (group.OpenFile(entry.name, DELETE).Error() == ERROR_SHARING_VIOLATION)
            inUse.push_back(vcl::JoinPath(folder, entry.name));
    }
    return inUse;
}

} // namespace

vcl::HeldFolder OpenProgramsFolder(const std::wstring& path) {
    if (!IsFullFolderPath(path)) return vcl::HeldFolder::NotOpened(ERROR_BAD_PATHNAME);
    auto folder = vcl::HeldFolder::Open(path);
    if (folder.Error() == ERROR_FILE_NOT_FOUND)
        return vcl::HeldFolder::NotOpened(ERROR_PATH_NOT_FOUND);
    return folder;
}

GroupSearch FindGroup(const StartMenuVisit& menu, const ProtectedFolders& guard,
                      RunReport& report) {
    const vcl::HeldFolder& programs = menu.folder;
    GroupSearch search;
    search.error = ERROR_FILE_NOT_FOUND;
    if (menu.root) {
        search.refusal = Describe(Verdict::Root);
        report.FolderRefused(search.refusal);
        search.outcome = GroupSearch::Refused;
        return search;
    }
    // Most start menus hold no group: one listing says so, where a failed open would be followed
    // by the listing all the same. A folder that is no drive's root lists "." at least: one that
    // lists nothing could not be listed.
    std::vector<vcl::FolderEntry> entries = programs.List();
    bool named = HoldsEntry(entries, kGroupFolder);
    if (!entries.empty() && !named) return search;
    // Only a real folder directly in the Programs folder is the group: a link or junction of
    // that name may lead anywhere.
    auto group = programs.Child(kGroupFolder);
    if (group.Error() == ERROR_CANT_ACCESS_FILE) {
        search.outcome = GroupSearch::Link;
        return search;
    }
    if (!group) {
        search.error = group.Error();
        bool other = entries.empty() ? HoldsEntry(programs.List(), kGroupFolder) : named;
        search.outcome = other ? GroupSearch::Refused : GroupSearch::NoGroup;
        if (other) {
            search.refusal = "kein echter Ordner im Programs-Ordner";
            report.FolderRefused(search.refusal);
        }
        return search;
    }
    Verdict verdict = guard.Judge(group);
    report.Judged(verdict, group);
    if (verdict != Verdict::Usable) {
        search.refusal = Describe(verdict);
        search.outcome = GroupSearch::Refused;
        return search;
    }
    search.outcome = GroupSearch::Found;
    search.group = std::move(group);
    return search;
}

bool RemoveLinkInPlaceOfGroup(const vcl::HeldFolder& programs, RunReport& report,
                              const PassControls& controls) {
    if (vcl::Result<> deleted = DeleteLinkEntry(programs, kGroupFolder, controls); !deleted) {
        report.FolderRefused(vcl::Format(
            "Verknüpfung oder Abzweigung, nicht zu entfernen (Fehler %lu)", deleted.Error()));
        return false;
    }
    report.LinkRemoved(vcl::JoinPath(programs.FinalPath().ValueOr({}), kGroupFolder));
    return true;
}

StartMenus::StartMenus(const std::vector<Profile>& profiles, vcl::FinalPathFinder& finder) {
    for (const StartMenu& menu : StartMenusOfTheMachine(profiles)) {
        ProgramsOpening opening = OpenStartMenu(menu, finder);
        bool metBefore = opening.folder && Holding(opening.folder);
        if (opening.folder && !metBefore) byIndex_.emplace(opening.folder.Index(), menus_.size());
        menus_.push_back({menu.name, menu.programs, opening.refusal, std::move(opening.folder),
                          metBefore, opening.root, menu.profile.empty()});
    }
}

const StartMenuVisit* StartMenus::Holding(const vcl::HeldFolder& folder) const {
    if (!folder) return nullptr;
    auto [first, last] = byIndex_.equal_range(folder.Index());
    for (auto candidate = first; candidate != last; ++candidate)
        if (menus_[candidate->second].folder.IsSame(folder)) return &menus_[candidate->second];
    return nullptr;
}

std::string NotEnteredBecause(const StartMenuVisit& menu) {
    if (menu.refusal) return menu.refusal;
    DWORD error = menu.folder.Error();
    if (menu.folder || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_PATHNAME) return {};
    return vcl::Format("nicht erreichbar (Fehler %lu)", error);
}

bool Visited(const StartMenuVisit& menu, const StartMenuVisit* ownMenu) {
    return !menu.metBefore && &menu != ownMenu;
}

StartMenuVisit OwnStartMenu(const std::wstring& ownPrograms) {
    ProgramsOpening opening = OpenedWithItsPlace(OpenProgramsFolder(ownPrograms));
    return {"Gruppe", ownPrograms, nullptr, std::move(opening.folder), false, opening.root};
}

OtherStartMenus RemoveGroupsFromOtherStartMenus(const std::wstring& ownPrograms,
                                                const ProtectedFolders& guard,
                                                const StartMenus& menus, RunReport& report,
                                                const PassControls& controls) {
    OtherStartMenus result;
    const StartMenuVisit* ownMenu = menus.Holding(OpenProgramsFolder(ownPrograms));
    for (const StartMenuVisit& menu : menus.All()) {
        PassEnd end = RemoveGroupIn(menu, !Visited(menu, ownMenu), guard, report, controls);
        if (end.removed) ++result.removed;
        if (!result.failure) result.failure = end.failure;
    }
    return result;
}

std::vector<std::wstring> GroupFilesOfEveryStartMenu(const std::wstring& ownPrograms,
                                                     const ProtectedFolders& guard,
                                                     const StartMenus& menus, RunReport& report) {
    // Looking is no event of the run: the passes report what they find.
    RunReport quiet(RunReport::Mode::Quiet);
    std::vector<std::wstring> files;
    auto lookInto = [&](const StartMenuVisit& menu, bool allUsers) {
        GroupSearch search = FindGroup(menu, guard, quiet);
        if (search.outcome != GroupSearch::Found) return;
        if (allUsers) {
            for (std::wstring& file : search.group.FilePaths())
                files.push_back(std::move(file));
            return;
        }
        for (const std::wstring& file : FilesInUse(search.group))
            report.Event(L"Datei in Gebrauch: " + file);
    };
    StartMenuVisit own = OwnStartMenu(ownPrograms);
    const StartMenuVisit* ownMenu = menus.Holding(own.folder);
    for (const StartMenuVisit& menu : menus.All())
        if (menu.folder && Visited(menu, ownMenu)) lookInto(menu, menu.allUsers);
    if (own.folder) lookInto(own, ownMenu && ownMenu->allUsers);
    return files;
}
