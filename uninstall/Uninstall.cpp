#include "Uninstall.h"

#include "AppsEntries.h"

#include "vcl/Dialogs.h"
#include "vcl/platform/SysUtils.h"

TUninstallF* UninstallF = nullptr;

namespace {

// How long "JA" waits for an unattended run that is removing at the same moment.
constexpr DWORD kWaitForAnotherRun = 30000;

constexpr const char* kWaitingForPrograms = "Warte, bis Torvel 98 beendet ist …";

// While the programs asked to close are waited for, the window says so in place of its question,
// which comes back when they have not all ended.
class WaitingLine {
public:
    WaitingLine() : question_(UninstallF->Label1->Caption()) {
        UninstallF->Label1->SetCaption(kWaitingForPrograms);
        UninstallF->Label2->SetVisible(false);
        UninstallF->Repaint();
    }
    ~WaitingLine() {
        UninstallF->Label1->SetCaption(question_);
        UninstallF->Label2->SetVisible(true);
    }
    WaitingLine(const WaitingLine&) = delete;
    WaitingLine& operator=(const WaitingLine&) = delete;

private:
    std::string question_;
};

constexpr const char* kProgramsStillOpen =
    "Folgende Programme verwenden noch Dateien von Torvel 98:\n\n%s\n"
    "Schließen: Die Programme werden gebeten, sich zu beenden; danach wird deinstalliert.\n"
    "Wiederholen: Erneut prüfen, nachdem Sie die Programme selbst beendet haben.\n"
    "Abbrechen: Es wird nichts gelöscht.";

// Until no program keeps files of the product, the user is told which do and chooses: close
// them, look again, or remove nothing. Whether the removal may go on.
bool ProgramsOfTheProductClosed(const MachineSurvey& machine, RunReport& report) {
    for (;;) {
        ProgramsInUse programs = FindProgramsOfTheProduct(machine, report);
        if (programs.Empty()) return true;
        int answer = vcl::MessageDlg(
            vcl::Format(kProgramsStillOpen, programs.Names().c_str()),
            {{"Schließen", IDCLOSE}, {"Wiederholen", IDRETRY}, {"Abbrechen", IDCANCEL}}, IDCANCEL);
        report.Event(answer == IDCLOSE   ? "Antwort: Schließen"
                     : answer == IDRETRY ? "Antwort: Wiederholen"
                                         : "Antwort: Abbrechen, nichts gelöscht");
        if (answer == IDCANCEL) return false;
        if (answer == IDCLOSE) {
            WaitingLine waiting;
            if (programs.Close(kWaitForProgramsToClose, true, report)) return true;
        }
    }
}

} // namespace

TRemovalRun::TRemovalRun(TUninstallF& form)
    : report(RunReport::Mode::Window, form.log_), form_(form) {
    // One run at a time: while this one lasts, the window takes no input, not even what another
    // program posts to it while one of the run's messages is shown.
    form_.run_ = this;
    form_.HoldInput(true);
}

TRemovalRun::~TRemovalRun() {
    form_.HoldInput(false);
    form_.run_ = nullptr;
}

TRemovalRun& TUninstallF::Run() const {
    if (!run_) throw vcl::Exception("Keine Deinstallation läuft");
    return *run_;
}

void DeleteProgramFolder() {
    TRemovalRun& run = UninstallF->Run();
    DeleteProgramFolder(run.report, run.machine, UninstallF->Passes(), run.kept);
}

void DeleteProgramGroup() {
    TRemovalRun& run = UninstallF->Run();
    DeleteProgramGroup(run.report, run.machine, UninstallF->Passes());
}

void FinishProgress() {
    UninstallF->PB1->StepIt();
}

TUninstallF::TUninstallF() : TForm("TUninstallF") {
    LoadFromResource();
    myLabel3d1 = &FindControl<TmyLabel3d>("myLabel3d1");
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

void TUninstallF::BJAClick(vcl::TObject&) {
    AppsEntries entries = AppsEntries::OfThisProgram();
    // The system's folders and the start menus are found once a run, for all its steps.
    TRemovalRun run(*this);
    if (!ProgramsOfTheProductClosed(run.machine, run.report)) return;
    Label1->SetVisible(false);
    Label2->SetVisible(false);
    PB1->SetVisible(true);
    Repaint();
    {
        // An unattended run that is removing now ends within seconds: this one waits for it,
        // but not for ever, since any process could make the mutex and keep it; the removal
        // is safe beside another one, each deletion being judged through its own folder.
        vcl::TMachineMutex oneRemovalAtATime = RemovalMutex();
        oneRemovalAtATime.Take(kWaitForAnotherRun);
        // Broken off with the error box, the run keeps the entries and what they start.
        try {
            DeleteProgramFolder();
            DeleteProgramGroup();
            FinishProgress();
        } catch (const std::exception& error) {
            run.report.BrokenOff(error.what());
            throw;
        }
        // Where the run told of a failed step or of something of the product left (092, 095),
        // the entries stay, as after the silent run's 1603; the success message follows.
        EndRemoval(run.report, run.kept, entries, run.machine.profiles, Passes());
    }
    Close();
}
