#include "Unattended.h"

#include "AppsEntries.h"
#include "RunReport.h"

#include "vcl/platform/Elevation.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <optional>

namespace {

// As Windows Installer does in a quiet run: whatever still keeps files of the product afterwards
// is marked for the next restart. The dry run names the programs that would be asked.
void CloseProgramsOfTheProduct(const RunOptions& options, const MachineSurvey& machine,
                               RunReport& report, const PassControls& controls) {
    ProgramsInUse programs = FindProgramsOfTheProduct(machine, report);
    if (programs.Empty()) return;
    if (controls.OnlyLooks()) {
        for (const std::wstring& program : programs.NameLines())
            report.ListLine({"close", program, L"zum Beenden auffordern: " + program});
    } else if (options.closeApplications) {
        programs.Close(kWaitForProgramsToClose, false, report);
    } else {
        report.Event("Programme bleiben geöffnet (/NOCLOSEAPPLICATIONS)");
    }
}

// The restart marks that a run hands files in use to. A mark for the next restart is the
// system's to carry out, and a run without administrator rights could only make it in places that
// users may change: such a run makes none, and a file in use stays, with 1603 and the log saying
// so.
std::optional<RestartMarks> MarksOfTheRun(vcl::TLogFile& log, bool onlyLook) {
    std::optional<RestartMarks> marks;
    if (vcl::RunsElevated())
        marks.emplace(onlyLook ? RestartMarks::OnlyLooking() : RestartMarks(log));
    else
        log.Write("Ohne Administratorrechte: Dateien in Gebrauch werden nicht für den nächsten "
                  "Neustart vorgemerkt");
    return marks;
}

// The run while it holds the mutex: the machine surveyed, its programs closed, the passes and the
// end. Whatever raises fails the run.
int RemoveHoldingTheMutex(const RunOptions& options, vcl::TLogFile& log, PassControls controls,
                          ListLines* list) {
    AppsEntries entries = AppsEntries::OfThisProgram();
    bool onlyLook = controls.OnlyLooks();
    RunReport report(onlyLook ? RunReport::Mode::Listing : RunReport::Mode::Unattended, &log, list);
    try {
        std::optional<RestartMarks> marks = MarksOfTheRun(log, onlyLook);
        controls.restartMarks = marks ? &*marks : nullptr;
        MachineSurvey machine;
        CloseProgramsOfTheProduct(options, machine, report, controls);
        KeptUninstallers kept;
        try {
            RemoveProduct(report, machine, controls, kept);
        } catch (const std::exception& error) {
            report.BrokenOff(error.what());
        }
        return EndRemoval(report, kept, entries, machine.profiles, controls);
    } catch (const std::exception& error) {
        report.BrokenOff(error.what());
        return kExitFailure;
    }
}

} // namespace

int RunWithoutWindow(const RunOptions& options, vcl::TLogFile& log, PassControls controls,
                     ListLines* list) {
    vcl::TMachineMutex mutex = RemovalMutex();
    int code = kExitAnotherRun;
    if (mutex.Exists())
        log.Write(L"Sperre: " + mutex.Name());
    else
        log.Write(vcl::Format("Sperre nicht verfügbar (Fehler %lu)", mutex.Error()));
    if (!mutex.Exists() || mutex.Take(0)) {
        code = RemoveHoldingTheMutex(options, log, controls, list);
    } else {
        log.Write("Eine andere Deinstallation entfernt gerade Torvel 98");
        if (list)
            list->Line({"anotherRun", {}, L"Eine andere Deinstallation entfernt gerade Torvel 98"});
    }
    if (list)
        list->ExitCode(code);
    else
        log.Write(vcl::Format("Exitcode %d", code));
    return code;
}
