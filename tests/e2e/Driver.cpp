/*
 * Starts the uninstaller as a separate process and works it through window handles, posted input
 * and process handles. Program serves tests that look for the window and click in it; WatchedRun
 * serves runs with arguments and records the windows shown while its Wait pumps messages. Both own
 * their process and terminate it in the destructor if it still runs, so a failed test leaves
 * nothing behind. Input is posted and not sent, so the helpers return before the program has
 * handled it; tests then wait for a visible effect, with InputHandled or WaitForExit for example.
 */
#include "Driver.h"

#include "support/Fixture.h"
#include "vcl/platform/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace driver {

namespace {

// Cuts the path at its last backslash and leaves that out, so "C:\out\tests.exe" gives "C:\out";
// callers add their own separator.
std::string ModuleDir() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of('\\'));
}

// className may be null only for a callback that ignores it, as the one in LookAtWindows does;
// CollectWindow compares with it.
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
    // TRUE keeps the enumeration going, so that all matches are collected.
    return TRUE;
}

// The casts keep negative coordinates intact in 16 bits: -1 travels as 0xFFFF and is read back as
// -1.
LPARAM Point(int x, int y) {
    return MAKELPARAM(short(x), short(y));
}

} // namespace

std::string ProgramPath() {
    // A variable that is set but empty counts as not set.
    if (const char* chosen = std::getenv("UNINSTALLP_EXE"); chosen && *chosen) return chosen;
    return ModuleDir() + "\\..\\UninstallP.exe";
}

bool OnTheEmulated32BitTier() {
    const char* tier = std::getenv("TORVEL_TIER");
    return tier && std::string(tier) == "win32";
}

std::string BesideTheTests(const std::string& name) {
    return ModuleDir() + "\\" + name;
}

std::string ArtifactDir() {
    std::string dir = ModuleDir() + "\\..\\..\\artifacts";
    // The result is ignored because the directory usually exists already. Only the last level is
    // created, so its parent must be there.
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::string WindowText(HWND wnd) {
    char text[4096];
    // Texts of 4096 characters or more are cut to fit the buffer; a failed call returns 0 and so
    // gives an empty string.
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

// After a failed start process_ stays zeroed, and the other methods rely on that: Running is
// false, WaitForExit gives nothing and the destructor returns at once.
void Program::Start(const std::string& exe, const char* workingDirectory, int showCommand) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(showCommand);
    // The quotes keep a path with spaces together, since the program's name is taken from the
    // command line.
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
        // TerminateProcess only asks for the end; the wait lets the process really be gone before
        // the next test starts.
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

// With several visible windows of the class, the last one enumerated is returned.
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
    // A minimized start never makes the form visible, so here its existence is enough.
    HWND result = nullptr;
    WaitFor([&] {
        auto found = Windows("TUninstallF");
        result = found.empty() ? nullptr : found.front();
        return result != nullptr;
    });
    return result;
}

bool Program::Running() const {
    // A process handle is signalled once the process has ended, so a time-out after zero
    // milliseconds means it still runs.
    return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Program::WaitForExit(int milliseconds) {
    if (!process_.hProcess || WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

namespace {

// The run whose Wait is pumping this thread's messages, which is where the show events arrive.
thread_local WatchedRun* watching = nullptr;
// Points to the function passed to Wait, so it is valid only until Wait returns, which sets it
// back to null.
thread_local const std::function<void(HWND)>* watchingCallback = nullptr;

} // namespace

WatchedRun::WatchedRun(const std::string& arguments, const std::string& exe,
                       const std::string& workingDirectory, const std::string& output) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\" " + arguments;
    // The file handle must be inheritable for the child to write to it. This process closes its
    // own copy when the constructor ends; the child keeps the inherited one.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    vcl::UniqueFile outputFile;
    if (!output.empty()) {
        outputFile.reset(CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                     CREATE_ALWAYS, 0, nullptr));
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = outputFile.get();
    }
    // Started suspended, so that the watch is in place before its first instruction runs.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, bool(outputFile),
                        CREATE_SUSPENDED, nullptr,
                        workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                        &process_)) {
        ADD_FAILURE() << "cannot start " << commandLine;
        process_ = {};
        return;
    }
    // Out-of-context events arrive through the message queue of the thread that set the hook, so
    // Wait must be called on the thread that constructed the object. Events that come before Wait
    // stay queued until it pumps.
    hook_ = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, OnShow,
                            process_.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
    ResumeThread(process_.hThread);
}

WatchedRun::~WatchedRun() {
    if (hook_) UnhookWinEvent(hook_);
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

void CALLBACK WatchedRun::OnShow(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG, DWORD, DWORD) {
    // Show events also come for child windows and for parts of a window; only a top-level window
    // itself passes. Events dispatched outside Wait find no watching run and are dropped.
    if (watching && object == OBJID_WINDOW && wnd && GetAncestor(wnd, GA_ROOT) == wnd)
        watching->Note(wnd, *watchingCallback);
}

void WatchedRun::Note(HWND wnd, const std::function<void(HWND)>& onWindow) {
    if (std::find(seen_.begin(), seen_.end(), wnd) != seen_.end()) return;
    // Recorded before onWindow is called, so that a callback which pumps messages cannot get the
    // same window twice.
    seen_.push_back(wnd);
    shown_.push_back(ClassName(wnd));
    if (onWindow) onWindow(wnd);
}

// Catches visible windows for which no show event came through. The handles are collected first,
// so onWindow runs after the enumeration and may close windows freely.
void WatchedRun::LookAtWindows(const std::function<void(HWND)>& onWindow) {
    std::vector<HWND> windows;
    EnumContext context{process_.dwProcessId, nullptr, &windows};
    EnumWindows(
        [](HWND wnd, LPARAM lParam) {
            auto* c = reinterpret_cast<EnumContext*>(lParam);
            DWORD pid = 0;
            GetWindowThreadProcessId(wnd, &pid);
            if (pid == c->processId && IsWindowVisible(wnd)) c->found->push_back(wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
    for (HWND wnd : windows)
        Note(wnd, onWindow);
}

std::optional<DWORD> WatchedRun::Wait(const std::function<void(HWND)>& onWindow, int milliseconds) {
    if (!process_.hProcess) return std::nullopt;
    watching = this;
    watchingCallback = &onWindow;
    DWORD deadline = GetTickCount() + DWORD(milliseconds);
    bool ended = false;
    // The signed difference stays right when the tick count wraps. Started at 0xFFFFFF00 with 1000
    // ms, the deadline is 0x2E8; at 0xFFFFFF80 the difference is 0x368, so 872 ms remain.
    while (!ended && int(deadline - GetTickCount()) > 0) {
        // Wakes for the end of the process, for a message, or after 2 ms to look at the windows
        // again. The queue is emptied even after the end, so show events already waiting still
        // count.
        DWORD woken = MsgWaitForMultipleObjects(1, &process_.hProcess, FALSE, 2, QS_ALLINPUT);
        ended = woken == WAIT_OBJECT_0;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        if (!ended) LookAtWindows(onWindow);
    }
    watching = nullptr;
    watchingCallback = nullptr;
    if (!ended) return std::nullopt;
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
        // A dialog may still be there on the next poll after its OK was pressed; the list of
        // handles keeps its text from being recorded twice.
        if (seen && std::find(answered.begin(), answered.end(), dialog) == answered.end()) {
            answered.push_back(dialog);
            texts.push_back(seen->text);
            // Called before OK is pressed, while the program still waits on the message.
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
    // The form is owned by the application window, and that is the window whose minimized state
    // shows that the command took effect.
    HWND app = GetWindow(form, GW_OWNER);
    // A window that is gone takes no message: then only the end of the program is waited for.
    PostMessageA(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    bool answered = WaitFor([&] { return (app && IsIconic(app)) || !program.Running(); });
    // The wait also succeeds when the program has ended, so this asks again whether it still runs.
    return answered && program.Running();
}

bool Restore(HWND form) {
    PostMessageA(GetWindow(form, GW_OWNER), WM_SYSCOMMAND, SC_RESTORE, 0);
    return WaitFor([&] { return IsWindowVisible(form) != FALSE; });
}

namespace {

// Memory in another process, freed on scope exit.
class RemoteMemory {
public:
    // The allocation can fail; callers check Address() before they write. The process handle is
    // borrowed and must outlive this object.
    RemoteMemory(HANDLE process, size_t size)
        : process_(process), address_(VirtualAllocEx(process, nullptr, size,
                                                     MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteMemory() {
        // MEM_RELEASE requires a size of 0 and frees the whole allocation.
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    LPARAM Address() const { return LPARAM(address_); }
    template <class T> void Write(const T& value) {
        WriteProcessMemory(process_, address_, &value, sizeof value, nullptr);
    }
    template <class T> T Read() const {
        // Starts zeroed, so a failed read gives zeros and not stray bytes.
        T value{};
        ReadProcessMemory(process_, address_, &value, sizeof value, nullptr);
        return value;
    }

private:
    HANDLE process_;
    void* address_;
};

} // namespace

// One buffer of RECT size serves both messages: first the SIZE the window fills in, then the
// suggested rectangle. A frame at (100, 50) and an answer of 600 by 300 give the rectangle (100,
// 50, 700, 350).
bool MoveToDpi(const Program& program, HWND wnd, int dpi) {
    RemoteMemory remote(program.Process(), sizeof(RECT));
    if (!remote.Address()) return false;
    remote.Write(SIZE{});
    // These messages are sent, not posted: the answer must be in the buffer before it is read, and
    // the buffer must live until WM_DPICHANGED is handled.
    if (!SendMessageA(wnd, WM_GETDPISCALEDSIZE, WPARAM(dpi), remote.Address())) return false;
    SIZE size = remote.Read<SIZE>();
    RECT frame;
    GetWindowRect(wnd, &frame);
    remote.Write(RECT{frame.left, frame.top, frame.left + size.cx, frame.top + size.cy});
    SendMessageA(wnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), remote.Address());
    return true;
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
    // A move without a button comes first, as with a real mouse, so the window knows the pointer's
    // place before the press.
    MouseMove(wnd, x, y, false);
    MouseDown(wnd, x, y);
    MouseUp(wnd, x, y);
}

void Key(HWND wnd, UINT virtualKey, bool alt) {
    // Bit 29 says that Alt is held. The release adds bits 30 and 31, for a key that was down and
    // is now let go: 0x20000001 becomes 0xE0000001 with Alt.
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

// Copies from the screen and not from the window, so anything lying over the client area is in the
// picture too. The window must be visible and uncovered for a true image.
Screenshot::Screenshot(HWND wnd) : PixelBuffer(ClientSize(wnd).cx, ClientSize(wnd).cy) {
    POINT origin{0, 0};
    ClientToScreen(wnd, &origin);
    vcl::WindowDC screen(nullptr);
    BitBlt(Dc(), 0, 0, Width(), Height(), screen.get(), origin.x, origin.y, SRCCOPY);
}

} // namespace driver
