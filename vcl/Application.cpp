/*
 * Carries the program from start to end: Initialize makes the application window, forms join a
 * list that owns them, and Run shows the first one and pumps messages until the quit message.
 * Close requests to the application window are passed on to that first form. Minimizing and
 * restoring take the windows owned by the application window along. An error box disables the
 * thread's other windows while it is open.
 */
#include "Application.h"

#include "Classes.h"
#include "StandardControls.h"
#include "vcl/platform/SysUtils.h"

namespace vcl {

namespace {

struct DisableContext {
    HWND except;
    std::vector<HWND>* disabled;
};

// Records just the windows it disables itself, so one that was already disabled, say by an outer
// scope, stays so when the inner scope ends.
BOOL CALLBACK DisableTaskWindow(HWND wnd, LPARAM lParam) {
    auto* context = reinterpret_cast<DisableContext*>(lParam);
    if (wnd != context->except && IsWindowVisible(wnd) && IsWindowEnabled(wnd)) {
        EnableWindow(wnd, FALSE);
        context->disabled->push_back(wnd);
    }
    return TRUE;
}

} // namespace

// The active window is noted before the enumeration, because disabling it can make the system
// activate another.
TaskWindowsDisabled::TaskWindowsDisabled(HWND except) : active_(GetActiveWindow()) {
    DisableContext context{except, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), DisableTaskWindow, reinterpret_cast<LPARAM>(&context));
}

TaskWindowsDisabled::~TaskWindowsDisabled() {
    for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it)
        if (IsWindow(*it)) EnableWindow(*it, TRUE);
    if (active_ && IsWindow(active_)) SetActiveWindow(active_);
}

std::string TitleFromExeName(const std::string& oemPath) {
    std::string path(oemPath.size(), '\0');
    OemToCharBuffA(oemPath.data(), path.data(), DWORD(oemPath.size()));
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so a bare name is kept
    // whole. C:\TOOLS\MYPROG.EXE gives MYPROG.EXE, then MYPROG, then Myprog.
    std::string name = path.substr(path.find_last_of("\\:") + 1);
    name = name.substr(0, name.find('.'));
    if (name.size() > 1) CharLowerBuffA(name.data() + 1, DWORD(name.size() - 1));
    return name;
}

std::string WithFullStop(std::string message) {
    // The cast makes ANSI letters above 127, such as umlauts, compare as greater than the full
    // stop instead of as negative. "Fehler" gets a stop, "Ende!" does not, as "!" sorts before it.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

TApplication::~TApplication() {
    forms_.clear();
    handle_.reset();
}

void TApplication::Initialize() {
    char path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    title_ = TitleFromExeName(std::string(path, length));
    RegisterStandardControls();
    RegisterWindowClass("TApplication", WindowProc);
    // Zero-sized but visible: it carries the taskbar button with the title and the icon.
    handle_.reset(
        CreateWindowExA(0, "TApplication", title_.c_str(),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    if (!handle_) throw Exception("Fenster TApplication nicht erzeugt");
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    TForm* main = MainForm();
    if (!main) return;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    // For a minimized start the form is shown first and then hidden with the owned windows,
    // because ShowOwnedPopups later brings back just those it hid itself. Restore relies on this.
    if (show == SW_SHOWMINNOACTIVE || show == SW_SHOWMINIMIZED || show == SW_MINIMIZE) {
        ShowWindow(handle_.get(), SW_SHOWMINNOACTIVE);
        main->Show(SW_SHOWNOACTIVATE);
        ShowOwnedPopups(handle_.get(), FALSE);
    } else {
        // The window asked for first, its taskbar button right after.
        main->Show(show == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        ShowWindow(handle_.get(), SW_SHOWNOACTIVATE);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void TApplication::HandleException(const std::exception& error) {
    // A control or window still holding the mouse would keep it from the error box.
    SetCaptureControl(nullptr);
    if (GetCapture()) ReleaseCapture();
    TaskWindowsDisabled disabled;
    // Without the application's window (it could not be made) the box stands on its own.
    UINT ownerless = handle_ ? 0 : MB_TASKMODAL;
    MessageBoxA(handle_.get(), WithFullStop(error.what()).c_str(), title_.c_str(),
                MB_OK | MB_ICONERROR | ownerless);
}

void TApplication::Minimize() {
    ShowOwnedPopups(handle_.get(), FALSE);
    ShowWindow(handle_.get(), SW_MINIMIZE);
}

void TApplication::Restore() {
    ShowWindow(handle_.get(), SW_RESTORE);
    ShowOwnedPopups(handle_.get(), TRUE);
    if (TForm* main = MainForm()) SetForegroundWindow(main->Handle());
}

LRESULT CALLBACK TApplication::WindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TApplication& app = Application();
    switch (message) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits itself: 0xF122 must still match SC_RESTORE, 0xF120.
        switch (wParam & 0xFFF0) {
        case SC_RESTORE:
            app.Restore();
            return 0;
        case SC_MINIMIZE:
            app.Minimize();
            return 0;
        case SC_CLOSE:
            if (TForm* main = app.MainForm()) main->Close();
            return 0;
        }
        break;
    case WM_CLOSE:
        // Returning 0 keeps DefWindowProcA from destroying the application window here.
        if (TForm* main = app.MainForm()) main->Close();
        return 0;
    }
    return DefWindowProcA(wnd, message, wParam, lParam);
}

TApplication& Application() {
    static TApplication application;
    return application;
}

bool NextMessage(MSG& msg, bool wait) {
    if (wait) {
        // A failed wait (-1) leaves msg unset and means no quit at all.
        if (GetMessageA(&msg, nullptr, 0, 0) == -1) return false;
    } else if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    if (msg.message != WM_QUIT) return true;
    PostQuitMessage(int(msg.wParam));
    // False ends the loop in ProcessMessages; with true it would fetch the reposted quit message
    // again without end.
    return false;
}

void ProcessMessages() {
    MSG msg;
    while (NextMessage(msg, false)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace vcl
