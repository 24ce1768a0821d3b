// The confirmation window: its question, and behind "JA" the removal with the window's own part,
// the dialog about programs in use and the wait for a removal that runs at the same moment.
#pragma once

#include "Removal.h"

#include "controls/Mylabel.h"
#include "vcl/Application.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/StdCtrls.h"

class TRemovalRun;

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
    // The controls the removal's passes list and step with, in this window or, never shown, in
    // the unattended run.
    PassControls Passes() { return {*FileListBox1, *PB1}; }
    // The run of "JA" that lasts now; raises vcl::Exception outside one.
    TRemovalRun& Run() const;

private:
    friend class TRemovalRun;

    vcl::TLogFile* log_ = nullptr;
    TRemovalRun* run_ = nullptr;
};

// A run of "JA": what its steps tell (the window's messages, the log), the machine as found at
// its start, and the uninstallers kept to its end. While it lasts, the window's steps below reach
// it through UninstallF.
class TRemovalRun {
public:
    explicit TRemovalRun(TUninstallF& form);
    ~TRemovalRun();
    TRemovalRun(const TRemovalRun&) = delete;
    TRemovalRun& operator=(const TRemovalRun&) = delete;

    RunReport report;
    MachineSurvey machine;
    KeptUninstallers kept;

private:
    TUninstallF& form_;
};

// The one confirmation window, set when the application creates it.
extern TUninstallF* UninstallF;

// The steps of "JA", in its order, as procedures of the window's unit: they work with the file
// list, the progress bar and the run that lasts, all reached through UninstallF. The group step
// raises what the group pass raises.
void DeleteProgramFolder();
void DeleteProgramGroup();
void FinishProgress();
