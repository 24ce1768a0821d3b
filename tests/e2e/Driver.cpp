#include "Driver.h"

#include "support/Fixture.h"
#include "vcl/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace driver {

namespace {

std::string ModuleDir() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of('\\'));
}

struct EnumContext {
    DWORD processId;
    const char* className;
    std::vector<HWND>* found;
};

BOOL CALLBACK CollectWindow(HWND wnd, LPARAM lParam) {
    auto* c = reinterpret_cast<EnumContext*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == c->processId && ClassName(wnd) == c->className) c->found->push_back(wnd);
    return TRUE;
}

LPARAM Point(int x, int y) {
    return MAKELPARAM(short(x), short(y));
}

} // namespace

std::string ProgramPath() {
    if (const char* chosen = std::getenv("UNINSTALLP_EXE"); chosen && *chosen) return chosen;
    return ModuleDir() + "\\..\\UninstallP.exe";
}

std::string ArtifactDir() {
    std::string dir = ModuleDir() + "\\..\\..\\artifacts";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    for (int waited = 0;; waited += 20) {
        if (condition()) return true;
        if (waited >= milliseconds) return false;
        Sleep(20);
    }
}

std::string WindowText(HWND wnd) {
    char text[4096];
    int length = GetWindowTextA(wnd, text, sizeof text);
    return std::string(text, length);
}

std::string ClassName(HWND wnd) {
    char name[256];
    int length = GetClassNameA(wnd, name, sizeof name);
    return std::string(name, length);
}

Program::Program(int showCommand) {
    Start(ProgramPath(), nullptr, showCommand);
}

Program::Program(const std::string& exe, const std::string& workingDirectory) {
    Start(exe, workingDirectory.c_str(), SW_SHOWNORMAL);
}

void Program::Start(const std::string& exe, const char* workingDirectory, int showCommand) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(showCommand);
    std::string commandLine = "\"" + exe + "\"";
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDirectory, &startup, &process_))
        process_ = {};
    else
        WaitForInputIdle(process_.hProcess, 10000);
}

Program::~Program() {
    if (!process_.hProcess) return;
    if (Running()) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::vector<HWND> Program::Windows(const char* className) const {
    std::vector<HWND> found;
    EnumContext context{process_.dwProcessId, className, &found};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&context));
    return found;
}

HWND Program::WaitForWindow(const char* className, int milliseconds) const {
    HWND result = nullptr;
    WaitFor(
        [&] {
            for (HWND wnd : Windows(className))
                if (IsWindowVisible(wnd)) result = wnd;
            return result != nullptr;
        },
        milliseconds);
    return result;
}

HWND Program::Form(bool visible) {
    if (visible) return WaitForWindow("TUninstallF");
    HWND result = nullptr;
    WaitFor([&] {
        auto found = Windows("TUninstallF");
        result = found.empty() ? nullptr : found.front();
        return result != nullptr;
    });
    return result;
}

bool Program::Running() const {
    return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Program::WaitForExit(int milliseconds) {
    if (!process_.hProcess || WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

std::vector<std::string> AnswerDialogsUntilExit(Program& program, const MessageSeen& onSeen) {
    std::vector<std::string> texts;
    std::vector<HWND> answered;
    bool ended = WaitFor([&] {
        HWND dialog = nullptr;
        auto seen = fixture::FindDialog(GetProcessId(program.Process()), &dialog);
        if (seen && std::find(answered.begin(), answered.end(), dialog) == answered.end()) {
            answered.push_back(dialog);
            texts.push_back(seen->text);
            if (onSeen) onSeen(seen->text);
            EXPECT_TRUE(fixture::PressOk(dialog)) << "not closed by its OK: " << seen->text;
        }
        return !program.Running();
    });
    EXPECT_TRUE(ended) << "the program did not end; messages so far: "
                       << ::testing::PrintToString(texts);
    return texts;
}

std::vector<std::string> PressJaAndAnswerAll(Program& program, HWND form, const MessageSeen& seen) {
    Click(form, kJa.x, kJa.y);
    return AnswerDialogsUntilExit(program, seen);
}

bool InputHandled(Program& program, HWND form) {
    HWND app = GetWindow(form, GW_OWNER);
    // A window that is gone takes no message: then only the end of the program is waited for.
    PostMessageA(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    WaitFor([&] { return (app && IsIconic(app)) || !program.Running(); });
    return program.Running();
}

bool Restore(HWND form) {
    PostMessageA(GetWindow(form, GW_OWNER), WM_SYSCOMMAND, SC_RESTORE, 0);
    return WaitFor([&] { return IsWindowVisible(form) != FALSE; });
}

void MouseDown(HWND wnd, int x, int y) {
    PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
}

void MouseMove(HWND wnd, int x, int y, bool buttonHeld) {
    PostMessageA(wnd, WM_MOUSEMOVE, buttonHeld ? MK_LBUTTON : 0, Point(x, y));
}

void MouseUp(HWND wnd, int x, int y) {
    PostMessageA(wnd, WM_LBUTTONUP, 0, Point(x, y));
}

void Click(HWND wnd, int x, int y) {
    MouseMove(wnd, x, y, false);
    MouseDown(wnd, x, y);
    MouseUp(wnd, x, y);
}

void Key(HWND wnd, UINT virtualKey, bool alt) {
    LPARAM repeat = 1 | (alt ? (1 << 29) : 0);
    PostMessageA(wnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, repeat);
    PostMessageA(wnd, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, repeat | (1u << 30) | (1u << 31));
}

namespace {

SIZE ClientSize(HWND wnd) {
    RECT client;
    GetClientRect(wnd, &client);
    return {client.right, client.bottom};
}

} // namespace

Screenshot::Screenshot(HWND wnd) : PixelBuffer(ClientSize(wnd).cx, ClientSize(wnd).cy) {
    POINT origin{0, 0};
    ClientToScreen(wnd, &origin);
    vcl::WindowDC screen(nullptr);
    BitBlt(Dc(), 0, 0, Width(), Height(), screen.get(), origin.x, origin.y, SRCCOPY);
}

} // namespace driver
