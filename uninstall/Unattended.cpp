#include "Unattended.h"

#include "RunReport.h"
#include "Uninstall.h"

#include "vcl/platform/CommandLine.h"
#include "vcl/platform/MachineMutex.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/VersionInfo.h"

namespace {

constexpr const wchar_t* kDefaultLogName = L"Torvel98-Deinstallation.log";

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

bool RunsElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    vcl::UniqueKernelObject token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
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
        }
    }
    return options;
}

vcl::TLogFile OpenRunLog(const RunOptions& options) {
    if (!options.log) return {};
    std::wstring path = options.logPath.empty() ? DefaultLogPath() : options.logPath;
    return path.empty() ? vcl::TLogFile() : vcl::TLogFile(path);
}

void LogStart(vcl::TLogFile& log, const wchar_t* commandLine) {
    log.Write("Start: Deinstallation von Torvel 98, Version " + vcl::ProgramFileVersion() +
              (RunsElevated() ? ", mit Administratorrechten" : ", ohne Administratorrechte"));
    log.Write(L"Befehlszeile: " + std::wstring(commandLine));
}

void ShowHelp() {
    constexpr const char* kHelp =
        "Deinstallation von Torvel 98\n\n"
        "/S, /SILENT, /VERYSILENT, /quiet\n"
        "\tentfernt Torvel 98 sofort, ohne Fenster und ohne Rückfrage.\n"
        "/LOG, /LOG=Datei\n"
        "\tschreibt ein Protokoll (UTF-8, angehängt), ohne Datei nach\n"
        "\t%TEMP%\\Torvel98-Deinstallation.log.\n"
        "/?\tzeigt diese Hilfe.\n\n"
        "Exitcodes ohne Fenster:\n"
        "0\tTorvel 98 ist entfernt.\n"
        "3010\tNur Dateien in Gebrauch bleiben; sie werden beim nächsten Neustart entfernt.\n"
        "1603\tEtwas von Torvel 98 bleibt, oder ein Schritt ist fehlgeschlagen.\n"
        "1618\tEine andere Deinstallation läuft gerade.";
    MessageBoxA(nullptr, kHelp, vcl::Application().Title().c_str(), MB_OK | MB_ICONINFORMATION);
}

int RunUnattended(vcl::TLogFile& log) {
    vcl::TMachineMutex mutex(kRemovalMutexName);
    int code = kExitAnotherRun;
    if (!mutex.Exists())
        log.Write(vcl::Format("Sperre nicht verfügbar (Fehler %lu)", mutex.OpenError()));
    if (!mutex.Exists() || mutex.Take(0)) {
        RunReport report(RunReport::Mode::Unattended, log);
        try {
            RemoveProduct(report);
        } catch (const std::exception& error) {
            report.BrokenOff(error.what());
        }
        code = report.ExitCode();
    } else {
        log.Write("Eine andere Deinstallation entfernt gerade Torvel 98");
    }
    log.Write(vcl::Format("Exitcode %d", code));
    return code;
}
