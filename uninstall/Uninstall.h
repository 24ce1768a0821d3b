// The confirmation window and the removal run behind its "JA" button.
#pragma once

#include "ProgramsInUse.h"
#include "RunReport.h"
#include "StartMenus.h"

#include "controls/Mylabel.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/StdCtrls.h"
#include "vcl/platform/MachineMutex.h"

class TUninstallF : public vcl::TForm {
public:
    TUninstallF();

    TmyLabel3d* myLabel3d1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TSpeedButton* BJA;
    vcl::TSpeedButton* BNein;
    vcl::TFileListBox* FileListBox1;
    vcl::TProgressBar* PB1;

    void BNeinClick(vcl::TObject& Sender);
    void BJAClick(vcl::TObject& Sender);

    vcl::TEventBinding FindMethod(const std::string& name) override;
    // The log that the run behind "JA" writes to; none unless this is called.
    void LogTo(vcl::TLogFile& log) { log_ = &log; }

private:
    vcl::TLogFile* log_ = nullptr;
};

// The one confirmation window, set when the application creates it.
extern TUninstallF* UninstallF;

// What a run finds of the machine once, before anything is removed, and hands to every step:
// the guard over the folders that are never emptied, and every start menu with its Programs
// folder held, both from one reading of the profile list and of the profiles' hives.
struct MachineSurvey {
    MachineSurvey() : MachineSurvey(ListedProfiles()) {}
    // The start menus first: what their profiles' folders show on the way, the guard need not
    // ask again.
    explicit MachineSurvey(const std::vector<Profile>& profiles, vcl::FinalPathFinder finder = {})
        : startMenus(profiles, finder),
          guard(ProtectedFolders::OfThisSystem(profiles, std::move(finder))) {}

    StartMenus startMenus;
    ProtectedFolders guard;
};

// The steps of the removal run, in the order "JA" calls them. They reach the file list and the
// progress bar through UninstallF, and tell the report what they did; without one, they show
// their messages as the window run does. What they judge and visit is found once per run;
// without it, each finds its own.
void DeleteProgramFolder(RunReport& report, const ProtectedFolders& guard);
void DeleteProgramGroup(RunReport& report, const MachineSurvey& machine);
void DeleteProgramFolder();
void DeleteProgramGroup();
void FinishProgress();

// The values the removal starts from, read as stored and logged: the program folder (raising
// when the product's key may not be opened) and the running account's Programs folder.
std::wstring ReadProgramPath(RunReport& report);
std::wstring ReadProgramsPath(RunReport& report);
// The program folder, held open once the guard has judged it; not open when the value is no
// usable folder. The guard's decision goes to the report.
vcl::HeldFolder OpenProgramFolder(const std::wstring& path, const ProtectedFolders& guard,
                                  RunReport& report);
// The listing and deletion step of both passes: each listed entry is deleted through the folder
// held open, one step of the bar each; a folder that cannot be listed passes silently.
void DeleteListedEntriesQuietly(const vcl::HeldFolder& folder, RunReport& report);
// The programs that keep files of the product: of the program folder that the guard allows and
// of the group in every start menu. Nothing is deleted and no message shown.
ProgramsInUse FindProgramsOfTheProduct(const MachineSurvey& machine, RunReport& report);
// The window run's question before anything is deleted: while programs keep files of the
// product, a dialog names them and offers to close them (then waits a bounded time), to look
// again, or to cancel. Whether the removal may go on.
bool ProgramsOfTheProductClosed(const MachineSurvey& machine, RunReport& report);
// The removal behind "JA" without the window's part: the steps and the success message. Raises
// what the group pass raises.
void RemoveProduct(RunReport& report, const MachineSurvey& machine);
// The mutex that the run which is removing holds: one removal at a time on the machine. Its name
// lies in a namespace that only administrators enter, where the system has one.
vcl::TMachineMutex RemovalMutex();
