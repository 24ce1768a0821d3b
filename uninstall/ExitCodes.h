// How an unattended run ends, as deployment tools know it from Windows Installer.
#pragma once

enum ExitCode : int {
    kExitSuccess = 0,
    kExitRestartNeeded = 3010,
    kExitFailure = 1603,
    kExitAnotherRun = 1618,
    kExitInvalidCommandLine = 1639,
};

// Whether a removal that ended with the code is finished, the rest waiting for the restart at
// most: only then do its entries in Apps & features, and the uninstallers they start, go.
inline bool RemovalFinished(int exitCode) {
    return exitCode == kExitSuccess || exitCode == kExitRestartNeeded;
}
