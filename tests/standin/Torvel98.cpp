// A stand-in for the product's program, as the tests need it: it holds its document open, as the
// product does (no other process may delete it meanwhile), shows it in its window's title and
// ends when its window is asked to close. With /ignore-close it stays, as a program does whose
// user takes his time over "save changes?". With /refuse-end-session=FILE it has a second, hidden
// top-level window that refuses the session's end, and both windows note in FILE each message
// of the session's end they receive ("main WM_QUERYENDSESSION", "hidden WM_ENDSESSION 0").
//   Torvel98.exe DOCUMENT [/ignore-close] [/refuse-end-session=FILE]
#include "vcl/platform/Handles.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

struct Options {
    std::wstring document;
    bool ignoreClose = false;
    std::wstring record;
};

// What one window does; each window holds its own.
struct Role {
    const Options* options;
    const char* name;
    bool refusesEndSession;
};

Options Parse(int count, LPWSTR* arguments) {
    const std::wstring refuse = L"/refuse-end-session=";
    Options options;
    options.document = arguments[1];
    for (int i = 2; i < count; ++i) {
        std::wstring argument = arguments[i];
        if (lstrcmpiW(argument.c_str(), L"/ignore-close") == 0)
            options.ignoreClose = true;
        else if (argument.compare(0, refuse.size(), refuse) == 0)
            options.record = argument.substr(refuse.size());
    }
    return options;
}

void Record(const Role& role, const std::string& what) {
    if (role.options->record.empty()) return;
    vcl::UniqueFile file(CreateFileW(role.options->record.c_str(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                                     nullptr));
    std::string line = std::string(role.name) + " " + what + "\r\n";
    DWORD written = 0;
    if (file) WriteFile(file.get(), line.data(), DWORD(line.size()), &written, nullptr);
}

LRESULT CALLBACK WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(wnd, GWLP_USERDATA,
                          LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    const auto* role = reinterpret_cast<const Role*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!role) return DefWindowProcW(wnd, message, wParam, lParam);
    switch (message) {
    case WM_CLOSE:
        if (!role->options->ignoreClose) DestroyWindow(wnd);
        return 0;
    case WM_QUERYENDSESSION:
        Record(*role, "WM_QUERYENDSESSION");
        return !role->refusesEndSession;
    case WM_ENDSESSION:
        Record(*role, wParam ? "WM_ENDSESSION 1" : "WM_ENDSESSION 0");
        return 0;
    case WM_DESTROY:
        if (!role->refusesEndSession) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    int count = 0;
    vcl::UniqueLocalMemory argumentMemory(CommandLineToArgvW(GetCommandLineW(), &count));
    auto* arguments = static_cast<LPWSTR*>(argumentMemory.get());
    if (!arguments || count < 2) return 2;
    const Options options = Parse(count, arguments);
    argumentMemory.reset();
    vcl::UniqueFile held(CreateFileW(options.document.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held) return 3;
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"Torvel98Standin";
    RegisterClassW(&wc);
    // Made first, so that the main window lies above it and is asked first.
    Role hidden{&options, "hidden", true};
    vcl::UniqueWindow second;
    if (!options.record.empty())
        second.reset(CreateWindowW(wc.lpszClassName, L"Torvel 98 im Hintergrund",
                                   WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, instance,
                                   &hidden));
    Role main{&options, "main", false};
    const std::wstring& document = options.document;
    std::wstring title = document.substr(document.find_last_of(L'\\') + 1) + L" - Torvel 98";
    HWND wnd = CreateWindowW(wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                             nullptr, nullptr, instance, &main);
    ShowWindow(wnd, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
