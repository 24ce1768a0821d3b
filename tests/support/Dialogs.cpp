/*
 * Finds a process's message dialogs and clicks them from outside, or answers them inside the
 * thread that shows them. FindDialog yields the window that PressOk and PressButton take.
 * DialogAnswerer and DialogWatchdog work through hook and timer callbacks, which carry no object
 * pointer, so a thread-local pointer leads back to the object: at most one of each kind may live
 * on a thread, and it has to be destroyed there. Their timers need that thread's message loop to
 * run.
 */
#include "Dialogs.h"

#include "Steps.h"
#include "vcl/platform/Handles.h"
#include "vcl/platform/Paths.h"
#include "vcl/platform/Text.h"

#include <algorithm>

namespace fixture {

namespace {

std::string ChildText(HWND dialog) {
    HWND label = GetDlgItem(dialog, 0xFFFF);
    if (!label) label = FindWindowExA(dialog, nullptr, "Static", nullptr);
    char text[2048] = "";
    if (label) GetWindowTextA(label, text, sizeof text);
    return text;
}

struct FindContext {
    DWORD processId;
    HWND found;
};

// Returning FALSE ends EnumWindows, so the first visible match is the one taken.
BOOL CALLBACK FindDialogWindow(HWND wnd, LPARAM lParam) {
    auto* c = reinterpret_cast<FindContext*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (pid == c->processId && IsWindowVisible(wnd) &&
        (!lstrcmpA(cls, "TMessageForm") || !lstrcmpA(cls, "#32770"))) {
        c->found = wnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Nothing comes back both when there is no dialog and when its text is still empty, so a caller
// can poll; *found is written only on success.
std::optional<DialogSeen> FindDialog(DWORD processId, HWND* found) {
    FindContext context{processId, nullptr};
    EnumWindows(FindDialogWindow, reinterpret_cast<LPARAM>(&context));
    if (!context.found) return std::nullopt;
    // A dialog is read once its text child exists.
    std::string text = ChildText(context.found);
    if (text.empty()) return std::nullopt;
    char cls[64] = "", caption[256] = "";
    GetClassNameA(context.found, cls, sizeof cls);
    GetWindowTextA(context.found, caption, sizeof caption);
    if (found) *found = context.found;
    return DialogSeen{cls, caption, text};
}

namespace {

// The send's own result is ignored: what counts is that the dialog is gone or hidden afterwards.
bool ClickedAndClosed(HWND dialog, HWND button) {
    DWORD_PTR result;
    SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &result);
    return WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 5000);
}

} // namespace

bool PressOk(HWND dialog) {
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok) ok = FindWindowExA(dialog, nullptr, "Button", nullptr);
    return ClickedAndClosed(dialog, ok);
}

// The caption has to be the button's whole window text, including an ampersand that marks its
// access key.
bool PressButton(HWND dialog, const std::string& caption) {
    HWND button = FindWindowExA(dialog, nullptr, "Button", caption.c_str());
    return button && ClickedAndClosed(dialog, button);
}

namespace {

// The answerer of the thread whose dialogs the hook sees.
thread_local DialogAnswerer* answerer = nullptr;
constexpr UINT kStuckAfterMs = 5000;

bool IsDialogClass(HWND wnd) {
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    return !lstrcmpA(cls, "TMessageForm") || !lstrcmpA(cls, "#32770");
}

} // namespace

// The pointer is set before the hook, since OnCbt reaches the object through it.
DialogAnswerer::DialogAnswerer(std::function<void(const std::string&)> onStuck)
    : onStuck_(std::move(onStuck)) {
    answerer = this;
    hook_ = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    if (!hook_) onStuck_("the dialog hook could not be installed");
}

DialogAnswerer::~DialogAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    for (const auto& [timer, dialog] : watched_)
        KillTimer(nullptr, timer);
    answerer = nullptr;
}

LRESULT CALLBACK DialogAnswerer::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    auto* self = answerer;
    if (code == HCBT_ACTIVATE && self) self->Answer(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(self ? self->hook_ : nullptr, code, wParam, lParam);
}

// A dialog is read and answered once its text is there (a message box can be activated before
// it has its text): at its activation or, failing that, from a timer of the dialog's own loop.
void DialogAnswerer::Answer(HWND dialog) {
    if (!IsDialogClass(dialog) ||
        std::find(answered_.begin(), answered_.end(), dialog) != answered_.end())
        return;
    // An empty text leaves the dialog out of answered_, so that OnRetry can pass it in again 10 ms
    // later.
    std::string text = ChildText(dialog);
    if (text.empty()) {
        SetTimer(nullptr, 0, 10, OnRetry);
        retry_.push_back(dialog);
        return;
    }
    answered_.push_back(dialog);
    char cls[64] = "", caption[256] = "";
    GetClassNameA(dialog, cls, sizeof cls);
    GetWindowTextA(dialog, caption, sizeof caption);
    seen_.push_back({cls, caption, text});
    HWND ok = GetDlgItem(dialog, IDOK);
    if (!ok) ok = FindWindowExA(dialog, nullptr, "Button", nullptr);
    // Posted, not sent: the activation is still under way inside the hook, and the dialog's own
    // loop takes the click afterwards.
    PostMessageA(ok, BM_CLICK, 0, 0);
    // With no window, SetTimer makes up the id itself; OnWatchdog finds the dialog by it.
    watched_.emplace_back(SetTimer(nullptr, 0, kStuckAfterMs, OnWatchdog), dialog);
}

void CALLBACK DialogAnswerer::OnRetry(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto* self = answerer;
    if (!self) return;
    // Answer may append to retry_ again, so the list is swapped out before the loop runs over it.
    std::vector<HWND> waiting;
    waiting.swap(self->retry_);
    for (HWND dialog : waiting)
        if (IsWindow(dialog)) self->Answer(dialog);
}

void CALLBACK DialogAnswerer::OnWatchdog(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto* self = answerer;
    if (!self) return;
    auto it = std::find_if(self->watched_.begin(), self->watched_.end(),
                           [&](const auto& watched) { return watched.first == timer; });
    if (it == self->watched_.end()) return;
    HWND dialog = it->second;
    self->watched_.erase(it);
    // The usual end: the dialog has closed by now and nothing is reported.
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return;
    self->onStuck_("a dialog did not close after its OK: " + ChildText(dialog));
    PostMessageA(dialog, WM_CLOSE, 0, 0);
}

std::vector<std::string> DialogAnswerer::Texts() const {
    std::vector<std::string> texts;
    for (const auto& s : seen_)
        texts.push_back(s.text);
    return texts;
}

namespace {

thread_local DialogWatchdog* watchdog = nullptr;

// TRUE keeps the enumeration going over the thread's other windows. WM_CLOSE is posted, so OnTimer
// can still read the text.
BOOL CALLBACK CloseOpenDialog(HWND wnd, LPARAM lParam) {
    if (IsDialogClass(wnd) && IsWindowVisible(wnd)) {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(wnd);
        PostMessageA(wnd, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

} // namespace

DialogWatchdog::DialogWatchdog(std::function<void(const std::string&)> onStuck, UINT milliseconds)
    : onStuck_(std::move(onStuck)) {
    watchdog = this;
    timer_ = SetTimer(nullptr, 0, milliseconds, OnTimer);
}

// timer_ is 0 once OnTimer has run, so a spent id is not killed again.
DialogWatchdog::~DialogWatchdog() {
    if (timer_) KillTimer(nullptr, timer_);
    watchdog = nullptr;
}

void CALLBACK DialogWatchdog::OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto* self = watchdog;
    if (!self) return;
    self->timer_ = 0;
    std::vector<HWND> closed;
    EnumThreadWindows(GetCurrentThreadId(), CloseOpenDialog, reinterpret_cast<LPARAM>(&closed));
    for (HWND dialog : closed)
        self->onStuck_("a dialog was still open, unanswered, and is closed: " + ChildText(dialog));
}

} // namespace fixture
