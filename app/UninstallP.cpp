// The uninstaller's entry: ask, and on "JA" remove Torvel 98; or, with a switch for deployment
// tools, remove it at once without a window.
#include "uninstall/DryRun.h"
#include "uninstall/RemovalHelper.h"
#include "uninstall/RunLog.h"
#include "uninstall/Unattended.h"
#include "uninstall/Uninstall.h"

#include "vcl/platform/CommandLine.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // A drive without a medium, or a file the system cannot open, is an error of the call that
    // met it: no system error box may wait for an answer in an unattended run, or in any other.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Started as the helper that removes the uninstaller's own file after it has ended.
    const wchar_t* commandLine = GetCommandLineW();
    if (auto helperResult = RunAsRemovalHelper(commandLine)) return *helperResult;
    RunOptions options = ParseRunOptions(vcl::CommandLineArguments(commandLine));
    vcl::TLogFile log = OpenRunLog(options);
    LogStart(log, commandLine);
    if (!options.unknown.empty()) return RefuseCommandLine(options, log);
    // The runs without a window list and step with the controls of a window never shown.
    bool withoutWindow = options.unattended || options.list;
    try {
        vcl::Application().Initialize();
        TmyLabel3d::Register();
        vcl::Application().CreateForm(UninstallF);
    } catch (const std::exception& error) {
        log.Write(std::string("Fehlermeldung: ") + error.what());
        if (withoutWindow) {
            log.Write("Exitcode 1603");
            return kExitFailure;
        }
        vcl::Application().HandleException(error);
        return 1;
    }
    if (options.list) return ListWhatARemovalWouldDo(options, log, UninstallF->Passes());
    if (options.help) {
        // A deployment tool waits for no one: an unattended run shows no help either.
        if (!options.unattended) ShowHelp();
        return kExitSuccess;
    }
    if (options.unattended) {
        PassControls controls = UninstallF->Passes();
        controls.kind = RunKind::Unattended;
        return RunWithoutWindow(options, log, controls);
    }
    UninstallF->LogTo(log);
    vcl::Application().Run();
    log.Write("Exitcode 0");
    return 0;
}
