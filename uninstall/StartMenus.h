// The product's group "Torvel 98" in the start menus. The running account is rarely the one
// whose start menu holds it: a deployment tool runs the removal as the system account, a user
// without rights is asked for an administrator's password, and many installers put the group
// into the all-users start menu. So the group is looked for in every start menu of the machine.
#pragma once

#include "FolderGuard.h"
#include "PassActs.h"
#include "RunReport.h"

#include <string>
#include <unordered_map>
#include <vector>

// The Programs folder that a value names, held open; not open when the value is no full path
// (a relative one would mean whatever folder happens to be current) or the folder cannot be
// opened, and then Error() tells why (ERROR_PATH_NOT_FOUND for a missing folder).
vcl::HeldFolder OpenProgramsFolder(const std::wstring& path);

struct GroupSearch {
    // Link: a symbolic link or a junction has the group's name.
    enum Outcome { Found, NoGroup, Refused, Link };
    Outcome outcome = NoGroup;
    // Open when found.
    vcl::HeldFolder group;
    // Why it was not found: the system's error code.
    unsigned long error = 0;
    // Why it is refused, in words for a log.
    std::string refusal;
};

// A link or junction in the group's place may lead anywhere, and would stand in the way of every
// later removal: the link itself is deleted, never what it leads to; where the system does not
// open it as itself, it stays and the pass is refused. Whether it was deleted.
bool RemoveLinkInPlaceOfGroup(const vcl::HeldFolder& programs, RunReport& report,
                              const PassControls& controls);

// A start menu as a removal meets it.
struct StartMenuVisit {
    // How the log calls it: "Gruppe (alle Benutzer)", "Gruppe (Profil S-1-5-...)", "Gruppe".
    std::string name;
    // Its Programs folder as its value names it.
    std::wstring programs;
    // Why it is not entered (a link on the way, a place outside its profile); null when it is.
    const char* refusal = nullptr;
    // The Programs folder held; not open when refused or not there (Error() tells why).
    vcl::HeldFolder folder;
    // The folder was met before under another name: its pass has been run.
    bool metBefore = false;
    // The folder is a drive's or a share's root, which a folder held stays.
    bool root = false;
    // The all-users start menu, which only administrators change; the others are users'.
    bool allUsers = false;
};

// The group directly in the start menu's Programs folder, opened as a real folder there (a link
// or junction of that name is never followed) and judged by the guard; none is taken from a
// root. The report hears the guard's decision and every refusal.
GroupSearch FindGroup(const StartMenuVisit& menu, const ProtectedFolders& guard, RunReport& report);

// The all-users start menu and then each listed profile's, each Programs folder held once for
// the whole run (a folder that the list names twice is met before the second time, by
// identity): found when the run begins, then visited by the search for programs in use, by the
// removal and by the list, so that no profile's folders are looked for twice.
class StartMenus {
public:
    // The finder learns what the profiles' folders showed on the way (see
    // vcl::FinalPathFinder::Reached), so that the guard asks none of it again.
    StartMenus(const std::vector<Profile>& profiles, vcl::FinalPathFinder& finder);

    const std::vector<StartMenuVisit>& All() const { return menus_; }
    // The first of them whose Programs folder is the folder held, by identity; null when none is.
    const StartMenuVisit* Holding(const vcl::HeldFolder& folder) const;

private:
    std::vector<StartMenuVisit> menus_;
    // The menus by their folders' numbers: a folder met twice is found without asking for every
    // folder's volume.
    std::unordered_multimap<ULONGLONG, size_t> byIndex_;
};

// The running account's own start menu, named "Gruppe", its Programs folder held.
StartMenuVisit OwnStartMenu(const std::wstring& ownPrograms);

// Why a run does not enter the start menu's Programs folder, in words for the log (a link on the
// way, a place outside its profile, no local path, a folder it cannot open); empty when it
// enters it or there is none.
std::string NotEnteredBecause(const StartMenuVisit& menu);

// Whether a pass visits a start menu of the machine: met for the first time, and not the one
// that holds the running account's own Programs folder (ownMenu, from StartMenus::Holding),
// which counts as met before the others.
bool Visited(const StartMenuVisit& menu, const StartMenuVisit* ownMenu);

struct OtherStartMenus {
    int removed = 0;
    // Why the first group that stays (or whose start menu was refused) stays, as the system's
    // error code; 0 when none does.
    unsigned long failure = 0;
};

// Removes the group from the all-users start menu and from the start menu of every profile that
// the system lists, each held, judged, emptied through its handle and removed as the running
// account's group is, without a step of the bar; the running account's own Programs folder is
// left to its own pass. Each start menu is a pass of the report that no run needs. Files in use
// go to the restart marks, where given.
OtherStartMenus RemoveGroupsFromOtherStartMenus(const std::wstring& ownPrograms,
                                                const ProtectedFolders& guard,
                                                const StartMenus& menus, RunReport& report,
                                                const PassControls& controls);

// The files of the all-users group as full paths: the Restart Manager is asked which programs
// keep them. The groups of the users' start menus, the running account's (ownPrograms) included,
// are looked into by the run's own opens through their handles alone, and the report hears of
// each file in use there: the Restart Manager opens what it is given by path, following links.
std::vector<std::wstring> GroupFilesOfEveryStartMenu(const std::wstring& ownPrograms,
                                                     const ProtectedFolders& guard,
                                                     const StartMenus& menus, RunReport& report);
