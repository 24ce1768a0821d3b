// Drives the real uninstaller from outside, as a user would: starts it, finds its windows, reads
// their texts, clicks and types by posting input messages, and looks at the screen.
#pragma once

#include "support/Pixels.h"
#include "support/Steps.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace driver {

// The program under test: the one UNINSTALLP_EXE names (the 32-bit tier drives the release
// program), else build/win64/UninstallP.exe, found from the test program's own place.
std::string ProgramPath();
// build/artifacts, where screenshots are kept.
std::string ArtifactDir();
// A file built beside the test program.
std::string BesideTheTests(const std::string& name);

// Answering another process through Active Accessibility runs COM's RPC threads in the program
// beside its GUI thread. The emulated 32-bit Wine runs a 32-bit program's simultaneous threads
// unreliably (it crashed there now and then, inside Wine's own client code): tests that read the
// program that way run on the 64-bit build only, and skip with this reason on the emulated tier.
bool OnTheEmulated32BitTier();
constexpr const char* kNotOnTheEmulatedTier =
    "skipped on the emulated 32-bit tier: COM's RPC threads run beside the GUI thread, and the "
    "emulator runs simultaneous threads of a 32-bit program unreliably";

using fixture::WaitFor;

std::string WindowText(HWND wnd);
std::string ClassName(HWND wnd);

class Program {
public:
    explicit Program(int showCommand = SW_SHOWNORMAL);
    // A copy of the program elsewhere, started in a working directory of its own, as a
    // shortcut starts it.
    Program(const std::string& exe, const std::string& workingDirectory);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The confirmation window once it is visible (or merely exists, for a minimized start).
    HWND Form(bool visible = true);
    // The process's top-level windows of a class, in no particular order.
    std::vector<HWND> Windows(const char* className) const;
    // Waits for a visible top-level window of the class; nullptr after the time-out.
    HWND WaitForWindow(const char* className, int milliseconds = 10000) const;
    bool Running() const;
    HANDLE Process() const { return process_.hProcess; }
    // The exit code, or nothing when the program has not ended within the time.
    std::optional<DWORD> WaitForExit(int milliseconds = 10000);

private:
    void Start(const std::string& exe, const char* workingDirectory, int showCommand);

    PROCESS_INFORMATION process_{};
};

// Tells a window that it now stands on a monitor of another resolution, as Windows does: asks
// for its size there (WM_GETDPISCALEDSIZE), then sends WM_DPICHANGED with the rectangle of that
// size at the window's place. The structures the messages point to lie in the program's memory.
// False when the window did not answer the question of its size.
bool MoveToDpi(const Program& program, HWND wnd, int dpi);

// A run of the program with arguments, as a deployment tool starts it, that is to show nothing.
// From its start to its end, every top-level window of its process that is shown is noted: the
// system's show events are watched, and the windows are looked at every few milliseconds.
class WatchedRun {
public:
    // With output, the program's standard output is that file, as a script redirects it.
    explicit WatchedRun(const std::string& arguments, const std::string& exe = ProgramPath(),
                        const std::string& workingDirectory = {}, const std::string& output = {});
    ~WatchedRun();
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;

    DWORD ProcessId() const { return process_.dwProcessId; }
    // Watches until the program ends; its full exit code (GetExitCodeProcess, not the low 8
    // bits that Wine's shell shows), or nothing when it has not ended within the time.
    // onWindow gets each visible window the first time it is seen.
    std::optional<DWORD> Wait(const std::function<void(HWND)>& onWindow = {},
                              int milliseconds = 60000);
    // The class names of the windows seen shown.
    const std::vector<std::string>& WindowsShown() const { return shown_; }

private:
    static void CALLBACK OnShow(HWINEVENTHOOK, DWORD, HWND wnd, LONG object, LONG, DWORD, DWORD);
    void Note(HWND wnd, const std::function<void(HWND)>& onWindow);
    void LookAtWindows(const std::function<void(HWND)>& onWindow);

    PROCESS_INFORMATION process_{};
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<HWND> seen_;
    std::vector<std::string> shown_;
};

// Client points on the window's two buttons.
constexpr POINT kJa{333, 153};
constexpr POINT kNein{429, 153};

// Answers every message of the program with "OK" until it ends; their texts in order. Each
// message is handed to seen, when given, while it is still open and the program waits on it.
using MessageSeen = std::function<void(const std::string& text)>;
std::vector<std::string> AnswerDialogsUntilExit(Program& program, const MessageSeen& seen = {});
// Presses "JA", then answers as above.
std::vector<std::string> PressJaAndAnswerAll(Program& program, HWND form,
                                             const MessageSeen& seen = {});

// Posted messages are handled in order: once a minimize posted now has taken effect, whatever
// the program was sent or posted before has been handled. Whether it took effect and the program
// still runs then: false as well for a program that ended, or that did not get as far within the
// time-out. Its window stays minimized until Restore. This replaces waiting a while for "nothing
// happened".
bool InputHandled(Program& program, HWND form);
// Shows the window again after InputHandled; whether it is visible again.
bool Restore(HWND form);

// Mouse input at client coordinates of a window.
void MouseDown(HWND wnd, int x, int y);
void MouseMove(HWND wnd, int x, int y, bool buttonHeld);
void MouseUp(HWND wnd, int x, int y);
void Click(HWND wnd, int x, int y);
void Key(HWND wnd, UINT virtualKey, bool alt = false);

// The client area of a window as it is on the screen.
class Screenshot : public fixture::PixelBuffer {
public:
    explicit Screenshot(HWND wnd);
};

} // namespace driver
