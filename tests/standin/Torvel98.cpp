// A stand-in for the product's program, as the tests need it: it holds its document open, as the
// product does (no other process may delete it meanwhile), shows it in its window's title and
// ends when its window is asked to close. With /ignore-close it stays, as a program does whose
// user takes his time over "save changes?".
//   Torvel98.exe DOCUMENT [/ignore-close]
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

bool ignoreClose = false;

LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        if (!ignoreClose) DestroyWindow(wnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) return 2;
    std::wstring document = arguments[1];
    ignoreClose = count > 2 && lstrcmpiW(arguments[2], L"/ignore-close") == 0;
    LocalFree(arguments);
    HANDLE held = CreateFileW(document.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 3;
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"Torvel98Standin";
    RegisterClassW(&wc);
    std::wstring title = document.substr(document.find_last_of(L'\\') + 1) + L" - Torvel 98";
    HWND wnd = CreateWindowW(wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                             nullptr, nullptr, instance, nullptr);
    ShowWindow(wnd, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CloseHandle(held);
    return 0;
}
