// The uninstaller's entry: ask, and on "JA" remove Torvel 98.
#include "uninstall/SelfRemoval.h"
#include "uninstall/Uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Started as the helper that removes the uninstaller's own file after it has ended.
    if (auto helperResult = RunAsRemovalHelper(GetCommandLineW())) return *helperResult;
    try {
        vcl::Application().Initialize();
        TmyLabel3d::Register();
        vcl::Application().CreateForm(UninstallF);
    } catch (const std::exception& error) {
        vcl::Application().HandleException(error);
        return 1;
    }
    vcl::Application().Run();
    return 0;
}
