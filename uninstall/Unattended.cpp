#include "Unattended.h"

#include "AppsEntries.h"
#include "RunReport.h"

#include "vcl/platform/SysUtils.h"

namespace {

// As Windows Installer does in a quiet run: whatever still keeps files of the product afterwards
// is marked for the next restart.
void CloseProgramsOfTheProduct(const RunOptions& options, const MachineSurvey& machine,
                               RunReport& report) {
    ProgramsInUse programs = FindProgramsOfTheProduct(machine, report);
    if (programs.Empty()) return;
    if (options.closeApplications)
        programs.Close(kWaitForProgramsToClose, false, report);
    else
        report.Event("Programme bleiben geöffnet (/NOCLOSEAPPLICATIONS)");
}

} // namespace

int RunUnattended(const RunOptions& options, vcl::TLogFile& log, PassControls controls) {
    AppsEntries entries = AppsEntries::OfThisProgram();
    vcl::TMachineMutex mutex = RemovalMutex();
    int code = kExitAnotherRun;
    if (mutex.Exists())
        log.Write(L"Sperre: " + mutex.Name());
    else
        log.Write(vcl::Format("Sperre nicht verfügbar (Fehler %lu)", mutex.OpenError()));
    if (!mutex.Exists() || mutex.Take(0)) {
        RestartMarks marks(log);
        RunReport report(RunReport::Mode::Unattended, &log, &marks);
        MachineSurvey machine;
        CloseProgramsOfTheProduct(options, machine, report);
        KeptUninstallers kept;
        try {
            RemoveProduct(report, machine, controls, kept);
        } catch (const std::exception& error) {
            report.BrokenOff(error.what());
        }
        code = EndRemoval(report, kept, entries, machine.profiles);
    } else {
        log.Write("Eine andere Deinstallation entfernt gerade Torvel 98");
    }
    log.Write(vcl::Format("Exitcode %d", code));
    return code;
}
