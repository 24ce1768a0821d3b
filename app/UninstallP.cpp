// The uninstaller's entry: ask, and on "JA" remove Torvel 98.
#include "uninstall/Uninstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vcl::Application().Initialize();
    try {
        vcl::Application().CreateForm(UninstallF);
    } catch (const std::exception& error) {
        vcl::Application().HandleException(error);
        return 1;
    }
    vcl::Application().Run();
    return 0;
}
