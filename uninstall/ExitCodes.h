// How an unattended run ends, as deployment tools know it from Windows Installer.
#pragma once

enum ExitCode : int {
    kExitSuccess = 0,
    kExitRestartNeeded = 3010,
    kExitFailure = 1603,
    kExitAnotherRun = 1618,
    kExitInvalidCommandLine = 1639,
};
