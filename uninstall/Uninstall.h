// The confirmation window and the removal run behind its "JA" button.
#pragma once

#include "controls/Mylabel.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/Application.h"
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
};

// The one confirmation window, set when the application creates it.
extern TUninstallF* UninstallF;

// The steps of the removal run, in the order "JA" calls them. They reach the file list and the
// progress bar through UninstallF.
void DeleteProgramFolder();
void DeleteProgramGroup();
void FinishProgress();
