#include "Uninstall.h"

TUninstallF* UninstallF = nullptr;

TUninstallF::TUninstallF() : TForm("TUninstallF") {
    LoadFromResource();
    Label1 = &FindControl<vcl::TLabel>("Label1");
    Label2 = &FindControl<vcl::TLabel>("Label2");
    BJA = &FindControl<vcl::TSpeedButton>("BJA");
    BNein = &FindControl<vcl::TSpeedButton>("BNein");
    FileListBox1 = &FindControl<vcl::TFileListBox>("FileListBox1");
    PB1 = &FindControl<vcl::TProgressBar>("PB1");
}

vcl::TEventBinding TUninstallF::FindMethod(const std::string& name) {
    if (name == "BJAClick") return {name, [this](vcl::TObject& sender) { BJAClick(sender); }};
    if (name == "BNeinClick") return {name, [this](vcl::TObject& sender) { BNeinClick(sender); }};
    return TForm::FindMethod(name);
}

void TUninstallF::BNeinClick(vcl::TObject&) {
    Close();
}

void TUninstallF::BJAClick(vcl::TObject&) {}
