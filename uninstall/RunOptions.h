// The switches for deployment tools that remove the product from many machines, and the help
// that names them.
#pragma once

#include "vcl/platform/LogFile.h"

#include <string>
#include <vector>

struct RunOptions {
    // /S, /SILENT, /VERYSILENT or /quiet: remove at once, with no window and no question.
    bool unattended = false;
    // /LOG or /LOG=file: write a log; logPath is empty for the default one.
    bool log = false;
    std::wstring logPath;
    // /?: show the switches and the exit codes.
    bool help = false;
    // /LIST: say what a removal would do, and do nothing.
    bool list = false;
    // /JSON, with /LIST only: say it as JSON Lines, for scripts.
    bool json = false;
    // /NOCLOSEAPPLICATIONS: programs that keep files of the product stay open.
    bool closeApplications = true;
    // The arguments that are none of the switches, as given.
    std::vector<std::wstring> unknown;
};

// The switches among the arguments, case-insensitive, each with "/" or "-". /norestart is taken
// and changes nothing: the program never restarts the machine. /JSON without /LIST is an argument
// that is none of the switches.
RunOptions ParseRunOptions(const std::vector<std::wstring>& arguments);

// The end of a run whose command line holds an argument that is none of the switches: a deployment
// tool that took the program for another installer must not wait for a window that nobody
// answers. Logs the arguments and returns the exit code, before anything is shown or removed.
int RefuseCommandLine(const RunOptions& options, vcl::TLogFile& log);

// The switches and the exit codes in a message box.
void ShowHelp();
