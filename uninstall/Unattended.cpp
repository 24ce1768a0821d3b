#include "Unattended.h"

#include "AppsEntries.h"
#include "FolderGuard.h"
#include "RunReport.h"
#include "Uninstall.h"

#include "vcl/platform/CommandLine.h"
#include "vcl/platform/Elevation.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Random.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/VersionInfo.h"

namespace {

constexpr const wchar_t* kDefaultLogName = L"Torvel98-Deinstallation.log";
constexpr const wchar_t* kDefaultLogStem = L"Torvel98-Deinstallation-";

bool IsSwitch(const std::wstring& argument, const wchar_t* name) {
    return argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-') &&
           CompareStringOrdinal(argument.c_str() + 1, -1, name, -1, TRUE) == CSTR_EQUAL;
}

// "/LOG=file": the file, when the argument is that switch.
bool IsLogWithFile(const std::wstring& argument, std::wstring& file) {
    size_t equals = argument.find(L'=');
    if (equals == std::wstring::npos || !IsSwitch(argument.substr(0, equals), L"LOG")) return false;
    file = argument.substr(equals + 1);
    return true;
}

// The temporary folder of whoever runs the program: the system account's when a deployment tool
// runs it.
std::wstring DefaultLogPath() {
    std::wstring temp = vcl::TempFolder();
    return temp.empty() ? temp : temp + kDefaultLogName;
}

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

RunOptions ParseRunOptions(const std::vector<std::wstring>& arguments) {
    RunOptions options;
    for (const std::wstring& argument : arguments) {
        std::wstring file;
        if (IsSwitch(argument, L"S") || IsSwitch(argument, L"SILENT") ||
            IsSwitch(argument, L"VERYSILENT") || IsSwitch(argument, L"quiet")) {
            options.unattended = true;
        } else if (IsSwitch(argument, L"LOG")) {
            options.log = true;
        } else if (IsLogWithFile(argument, file)) {
            options.log = true;
            options.logPath = file;
        } else if (IsSwitch(argument, L"?")) {
            options.help = true;
        } else if (IsSwitch(argument, L"LIST")) {
            options.list = true;
        } else if (IsSwitch(argument, L"NOCLOSEAPPLICATIONS")) {
            options.closeApplications = false;
        } else if (!IsSwitch(argument, L"norestart")) {
            options.unknown.push_back(argument);
        }
    }
    return options;
}

int RefuseCommandLine(const RunOptions& options, vcl::TLogFile& log) {
    for (const std::wstring& argument : options.unknown)
        log.Write(L"Unbekanntes Argument: " + argument);
    log.Write(vcl::Format("Exitcode %d", int(kExitInvalidCommandLine)));
    return kExitInvalidCommandLine;
}

vcl::TLogFile OpenRunLog(const RunOptions& options) {
    // The list of what a removal would do goes into the log as well, the default one unasked.
    if (!options.log && !options.list) return {};
    std::wstring path = options.logPath.empty() ? DefaultLogPath() : options.logPath;
    if (path.empty()) return {};
    // The log's folder as the program folder: the one the path names, no link on the way.
    std::wstring full = vcl::FullPathName(path);
    std::wstring folderPath = vcl::ExtractFilePath(full);
    if (folderPath.empty()) return {};
    vcl::HeldFolder folder = vcl::HeldFolder::Open(folderPath);
    if (!folder || !ReachedWithoutLinks(folder, folderPath)) return {};
    vcl::TLogFile log(folder, vcl::ExtractFileName(full));
    if (!options.logPath.empty() || !vcl::RunsElevated() || log.OnlyAdministratorsMayChange())
        return log;
    // The system account's temporary folder lets users make files: one that a user made first,
    // or may change, is left alone, and the log goes to a new file of a name nobody can guess.
    std::wstring digits = vcl::RandomHexDigits(8);
    if (digits.empty()) return {};
    return vcl::TLogFile(folder, kDefaultLogStem + digits + L".log", vcl::Creation::OnlyNew);
}

void LogStart(vcl::TLogFile& log, const wchar_t* commandLine) {
    log.Write("Start: Deinstallation von Torvel 98, Version " + vcl::ProgramFileVersion() +
              (vcl::RunsElevated() ? ", mit Administratorrechten" : ", ohne Administratorrechte"));
    log.Write(L"Befehlszeile: " + std::wstring(commandLine));
}

void ShowHelp() {
    constexpr const char* kHelp =
        "Deinstallation von Torvel 98\n\n"
        "/S, /SILENT, /VERYSILENT, /quiet\n"
        "\tentfernt Torvel 98 sofort, ohne Fenster und ohne Rückfrage.\n"
        "/NOCLOSEAPPLICATIONS\n"
        "\tlässt Programme offen, die Dateien von Torvel 98 verwenden;\n"
        "\tsie werden beim nächsten Neustart entfernt.\n"
        "/LOG, /LOG=Datei\n"
        "\tschreibt ein Protokoll (UTF-8, angehängt), ohne Datei nach\n"
        "\t%TEMP%\\Torvel98-Deinstallation.log.\n"
        "/NORESTART\n"
        "\twird angenommen; das Programm startet den Computer nie neu.\n"
        "/LIST\n"
        "\tschreibt, was eine Deinstallation täte, in die Eingabeaufforderung\n"
        "\tund ins Protokoll, und ändert nichts (Exitcode 0: nichts bliebe,\n"
        "\t1603: etwas bliebe oder würde abgelehnt).\n"
        "/?\tzeigt diese Hilfe.\n\n"
        "Jedes andere Argument beendet das Programm sofort mit 1639,\n"
        "ohne Fenster und ohne etwas zu entfernen.\n\n"
        "Exitcodes ohne Fenster:\n"
        "0\tTorvel 98 ist entfernt.\n"
        "3010\tNur Dateien in Gebrauch bleiben; sie werden beim nächsten Neustart entfernt.\n"
        "1603\tEtwas von Torvel 98 bleibt, oder ein Schritt ist fehlgeschlagen.\n"
        "1618\tEine andere Deinstallation läuft gerade.\n"
        "1639\tUngültige Befehlszeile: ein unbekanntes Argument.";
    MessageBoxA(nullptr, kHelp, vcl::Application().Title().c_str(), MB_OK | MB_ICONINFORMATION);
}

int RunUnattended(const RunOptions& options, vcl::TLogFile& log) {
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
        try {
            RemoveProduct(report, machine);
        } catch (const std::exception& error) {
            report.BrokenOff(error.what());
        }
        code = report.ExitCode();
        entries.SettleAfter(code, report);
    } else {
        log.Write("Eine andere Deinstallation entfernt gerade Torvel 98");
    }
    log.Write(vcl::Format("Exitcode %d", code));
    return code;
}
