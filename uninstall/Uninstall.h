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

private:
    vcl::TLogFile* log_ = nullptr;
};

// The one confirmation window, set when the application creates it.
extern TUninstallF* UninstallF;

// The steps of "JA" as procedures of the window's unit: they reach the file list and the progress
// bar through UninstallF, find the machine's folders for themselves, and show their messages as
// the window run does.
void DeleteProgramFolder();
void DeleteProgramGroup();
void FinishProgress();
