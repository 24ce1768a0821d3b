// The removal run's steps, shared by the window's "JA", the unattended run and the dry run.
#pragma once

#include "AppsEntries.h"
#include "KeptUninstallers.h"
#include "PassActs.h"
#include "ProgramsInUse.h"
#include "RunReport.h"
#include "StartMenus.h"

#include "vcl/platform/MachineMutex.h"

// What a run finds of the machine once, before anything is removed, and hands to every step:
// the guard over the folders that are never emptied, and every start menu with its Programs
// folder held, both from one reading of the profile list and of the profiles' hives, which the
// entries in Apps & features are looked for in too.
struct MachineSurvey {
    MachineSurvey() : MachineSurvey(ListedProfiles()) {}
    // The start menus first: what their profiles' folders show on the way, the guard need not
    // ask again.
    explicit MachineSurvey(std::vector<Profile> listed, vcl::FinalPathFinder finder = {})
        : profiles(std::move(listed)), startMenus(profiles, finder),
          guard(ProtectedFolders::OfThisSystem(profiles, std::move(finder))) {}

    std::vector<Profile> profiles;
    StartMenus startMenus;
    ProtectedFolders guard;
};

// The steps of the removal run, in the order "JA" calls them. They tell the report what they
// did; what they judge and visit is found once per run. The program folder's pass leaves the
// uninstallers that entries in Apps & features start to the run's end, holding the folder in kept.
void DeleteProgramFolder(RunReport& report, const MachineSurvey& machine, PassControls controls,
                         KeptUninstallers& kept);
void DeleteProgramGroup(RunReport& report, const MachineSurvey& machine, PassControls controls);

// How the values are read: by the removal as the window has always read them (the product's key
// opened for full access, the Shell Folders key made when missing), or only to look (the search
// for programs in use, the dry run), which asks for nothing but reading and makes nothing.
enum class Reading { ForRemoval, OnlyToLook };
// The values the removal starts from, read as stored and logged: the program folder (raising
// when the product's key may not be opened) and the running account's Programs folder.
std::wstring ReadProgramPath(RunReport& report, Reading reading);
std::wstring ReadProgramsPath(RunReport& report, Reading reading);
// The program folder, held open once the guard has judged it; not open when the value is no
// usable folder. The guard's decision goes to the report.
vcl::HeldFolder OpenProgramFolder(const std::wstring& path, const ProtectedFolders& guard,
                                  RunReport& report);
// The listing and deletion step of both passes: each listed entry is deleted through the folder
// held open, one step of the bar each, but those kept to the end, which are held for it; a
// folder that cannot be listed passes silently. The window stops at its list's bound.
void DeleteListedEntriesQuietly(const vcl::HeldFolder& folder, RunReport& report,
                                PassControls controls, KeptUninstallers* kept = nullptr);
// The programs that keep files of the product: of the program folder that the guard allows and
// of the group in every start menu. Nothing is deleted and no message shown.
ProgramsInUse FindProgramsOfTheProduct(const MachineSurvey& machine, RunReport& report);
// The unattended run's removal: the steps that "JA" takes through the window's procedures, and
// the bar's last step, without a window. Raises what the group pass raises.
void RemoveProduct(RunReport& report, const MachineSurvey& machine, PassControls controls,
                   KeptUninstallers& kept);
// The end of a run. The outcome is concluded from what the passes met before anything at the end
// is done, and nothing done then changes it: only with 0 or 3010 is the running program handed
// to its helper (a hand-over that fails changes nothing and gives 1603), then the entries in Apps
// & features that could start nothing afterwards go, and the kept uninstallers held for it;
// otherwise all of them stay, so that every entry still starts an uninstaller. The report
// concludes (the window's success message). The exit code.
int EndRemoval(RunReport& report, KeptUninstallers& kept, const AppsEntries& entries,
               const std::vector<Profile>& profiles, const PassControls& controls);
// The mutex that the run which is removing holds: one removal at a time on the machine. Its name
// lies in a namespace that only administrators enter, where the system has one.
vcl::TMachineMutex RemovalMutex();
