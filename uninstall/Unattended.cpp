#include "Unattended.h"

#include "AppsEntries.h"
#include "RunReport.h"

#include "vcl/platform/Elevation.h"
#include "vcl/platform/SysUtils.h"

#include <optional>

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
        log.Write(vcl::Format("Sperre nicht verfügbar (Fehler %lu)", mutex.Error()));
    if (!mutex.Exists() || mutex.Take(0)) {
        // A mark for the next restart is the system's to carry out, and a run without
        // administrator rights could only make it in places that users may change: such a run
        // makes none, and a file in use stays, with 1603 and the log saying so.
        std::optional<RestartMarks> marks;
        if (vcl::RunsElevated())
            marks.emplace(log);
        else
            log.Write("Ohne Administratorrechte: Dateien in Gebrauch werden nicht für den "
                      "nächsten Neustart vorgemerkt");
        RunReport report(RunReport::Mode::Unattended, &log);
        controls.restartMarks = marks ? &*marks : nullptr;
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
