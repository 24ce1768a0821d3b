// The program's message dialogs and error boxes, found, read and answered from outside, as
// screen readers and automation tools do.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct DialogSeen {
    std::string className; // "TMessageForm" for a message, "#32770" for the error box
    std::string caption;
    std::string text;
};

// A visible message dialog or error box of a process, with its text.
std::optional<DialogSeen> FindDialog(DWORD processId, HWND* found = nullptr);
// Presses the "OK" of a dialog as screen readers and automation tools do, with a click message
// sent from outside its thread; whether the dialog then closed within a few seconds.
[[nodiscard]] bool PressOk(HWND dialog);
// The same for the dialog's button with that caption.
[[nodiscard]] bool PressButton(HWND dialog, const std::string& caption);

// Answers every dialog that this thread shows with "OK", once each, from the dialog's own
// thread as it is activated, and keeps what they said. A dialog still open seconds after its
// answer is reported to onStuck and closed.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(const std::string&)> onStuck);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    std::vector<std::string> Texts() const;
    std::vector<DialogSeen> Seen() const { return seen_; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK OnWatchdog(HWND, UINT, UINT_PTR timer, DWORD);
    static void CALLBACK OnRetry(HWND, UINT, UINT_PTR timer, DWORD);
    void Answer(HWND dialog);

    std::function<void(const std::string&)> onStuck_;
    HHOOK hook_ = nullptr;
    std::vector<DialogSeen> seen_;
    std::vector<HWND> answered_;
    std::vector<HWND> retry_;
    std::vector<std::pair<UINT_PTR, HWND>> watched_;
};

// Fails the test and closes this thread's open dialogs when one is still open after the time:
// a dialog that nobody answers (the answering thread found none, or answered too early) ends
// the test with a failure instead of blocking it until CTest's time-out. The timer is the
// thread's own, so the dialog's loop delivers it.
class DialogWatchdog {
public:
    explicit DialogWatchdog(std::function<void(const std::string&)> onStuck,
                            UINT milliseconds = 15000);
    ~DialogWatchdog();
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD);

    std::function<void(const std::string&)> onStuck_;
    UINT_PTR timer_ = 0;
};

} // namespace fixture
