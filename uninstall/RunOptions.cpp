/*
 * Sorts the command line's arguments into a RunOptions, and holds the two answers that remove
 * nothing: the refusal of a wrong command line and the help. ParseRunOptions reports no error
 * itself; what matches no switch is collected in unknown, for RefuseCommandLine to log. The two
 * matchers above it do the comparing, one for a whole argument, one for the form with a file.
 */
#include "RunOptions.h"

#include "ExitCodes.h"

#include "vcl/Application.h"
#include "vcl/platform/SysUtils.h"

#include <windows.h>

namespace {

// What follows the first character must equal the name as a whole: "/S" is not "/SILENT", and
// "/LOG=a.log" is not "LOG". An empty argument or a lone "/" is no switch.
bool IsSwitch(const std::wstring& argument, const wchar_t* name) {
    return argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-') &&
           CompareStringOrdinal(argument.c_str() + 1, -1, name, -1, TRUE) == CSTR_EQUAL;
}

// "/LOG=file": the file, when the argument is that switch.
bool IsLogWithFile(const std::wstring& argument, std::wstring& file) {
    // The first "=" splits, so the file's name may hold another: "/LOG=a=b.log" gives "a=b.log".
    // "/LOG=" matches too and leaves the file empty, which stands for the default log.
    size_t equals = argument.find(L'=');
    if (equals == std::wstring::npos || !IsSwitch(argument.substr(0, equals), L"LOG")) return false;
    file = argument.substr(equals + 1);
    return true;
}

} // namespace

// Of two /LOG=file the later one wins; a plain /LOG after one leaves its file in place.
RunOptions ParseRunOptions(const std::vector<std::wstring>& arguments) {
    RunOptions options;
    std::wstring jsonGiven;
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
        } else if (IsSwitch(argument, L"JSON")) {
            options.json = true;
            jsonGiven = argument;
        } else if (IsSwitch(argument, L"NOCLOSEAPPLICATIONS")) {
            options.closeApplications = false;
        } else if (!IsSwitch(argument, L"norestart")) {
            // Without the test for /norestart above, that accepted switch would land here and be
            // refused.
            options.unknown.push_back(argument);
        }
    }
    // Judged after the loop, since /LIST may follow /JSON. The argument goes in as typed, such as
    // "-json".
    if (options.json && !options.list) options.unknown.push_back(jsonGiven);
    return options;
}

int RefuseCommandLine(const RunOptions& options, vcl::TLogFile& log) {
    for (const std::wstring& argument : options.unknown)
        log.Write(L"Unbekanntes Argument: " + argument);
    log.Write(vcl::Format("Exitcode %d", int(kExitInvalidCommandLine)));
    return kExitInvalidCommandLine;
}

void ShowHelp() {
    // Nothing ties this text to the code: a switch added to ParseRunOptions, or a changed exit
    // code, must be changed here by hand.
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
        "\tund ins Protokoll, und ändert nichts; der Exitcode ist der,\n"
        "\tmit dem die Deinstallation enden würde.\n"
        "/LIST /JSON\n"
        "\tdasselbe als JSON Lines (UTF-8) für Skripte.\n"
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
