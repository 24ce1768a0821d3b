// The message dialog as the user sees it, and the real dialog answered from another thread once
// it is known to wait in its loop.
#include "support/Fixture.h"
#include "vcl/Application.h"
#include "vcl/Dialogs.h"
#include "vcl/platform/Handles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// Calls back from inside the message dialog's own loop, once, as soon as the loop has fetched
// its first message: from then on the dialog is shown and waits in its loop for input. A timer
// is set as the dialog is created; only a loop that fetches messages delivers it.
class InsideTheLoop {
public:
    explicit InsideTheLoop(std::function<void(HWND dialog)> then) : then_(std::move(then)) {
        current = this;
        hook_ = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    }
    ~InsideTheLoop() {
        if (hook_) UnhookWindowsHookEx(hook_);
        current = nullptr;
    }
    InsideTheLoop(const InsideTheLoop&) = delete;
    InsideTheLoop& operator=(const InsideTheLoop&) = delete;
    bool Ran() const { return ran_; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && current && !current->dialog_) {
            const char* name = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs->lpszClass;
            if (!IS_INTRESOURCE(name) && !lstrcmpA(name, "TMessageForm")) {
                current->dialog_ = reinterpret_cast<HWND>(wParam);
                SetTimer(nullptr, 0, 0, OnTimer);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        if (!current || current->ran_) return;
        current->ran_ = true;
        current->then_(current->dialog_);
    }

    static inline InsideTheLoop* current = nullptr;
    std::function<void(HWND)> then_;
    HHOOK hook_ = nullptr;
    HWND dialog_ = nullptr;
    bool ran_ = false;
};

// A function run in a thread of its own, joined when the object goes. Win32's own threads: the
// release build's compiler has no std::thread.
class Thread {
public:
    explicit Thread(std::function<void()> run)
        : run_(std::move(run)), handle_(CreateThread(nullptr, 0, Start, this, 0, nullptr)) {}
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    void Join() {
        if (handle_) WaitForSingleObject(handle_.get(), INFINITE);
        handle_.reset();
    }

private:
    static DWORD WINAPI Start(void* self) {
        static_cast<Thread*>(self)->run_();
        return 0;
    }
    std::function<void()> run_;
    vcl::UniqueKernelObject handle_;
};

void FailWhenStuck(const std::string& what) {
    ADD_FAILURE() << what;
}

// The text of a static control as it is drawn: its height for the control's width.
int DrawnTextHeight(HWND label) {
    char text[1024];
    GetWindowTextA(label, text, sizeof text);
    RECT r;
    GetClientRect(label, &r);
    vcl::WindowDC dc(label);
    vcl::SelectedObject font(dc.get(),
                             reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    DrawTextA(dc.get(), text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    return r.bottom - r.top;
}

RECT ChildRect(HWND dialog, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

// What the user sees of a short and of a long message: the whole text, and "OK" centred below
// it, all inside the dialog with room around.
TEST(ShowMessage, ShowsTheWholeTextWithOkCentredBelowIt) {
    vcl::Application().Initialize();
    fixture::DialogWatchdog watchdog(FailWhenStuck);
    for (const std::string& message :
         {std::string("Registry Fehler! 092"),
          std::string(40, 'x') + " Verzeichnis konnte nicht gelöscht werden! 095 " +
              std::string(60, 'W') + " " + std::string(200, 'i') + " Ende"}) {
        SCOPED_TRACE(message.substr(0, 30));
        InsideTheLoop inside([&](HWND dialog) {
            HWND label = FindWindowExA(dialog, nullptr, "Static", nullptr);
            HWND ok = GetDlgItem(dialog, IDOK);
            EXPECT_TRUE(label && ok);
            if (!label || !ok) return PostMessageA(dialog, WM_CLOSE, 0, 0), void();
            RECT client, text = ChildRect(dialog, label), button = ChildRect(dialog, ok);
            GetClientRect(dialog, &client);
            EXPECT_GE(text.bottom - text.top, DrawnTextHeight(label)) << "no line is cut off";
            EXPECT_GT(text.left, 0);
            EXPECT_GT(text.top, 0);
            EXPECT_LT(text.right, client.right);
            EXPECT_GT(button.top, text.bottom) << "OK below the text";
            EXPECT_LT(button.bottom, client.bottom);
            EXPECT_LE(std::abs(button.left - (client.right - button.right)), 1) << "OK centred";
            SIZE okText{};
            {
                vcl::WindowDC dc(ok);
                vcl::SelectedObject font(
                    dc.get(), reinterpret_cast<HFONT>(SendMessageA(ok, WM_GETFONT, 0, 0)));
                GetTextExtentPoint32A(dc.get(), "OK", 2, &okText);
            }
            EXPECT_GT(button.right - button.left, 2 * okText.cx) << "room around OK";
            EXPECT_GT(button.bottom - button.top, okText.cy);
            RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, frame;
            GetWindowRect(dialog, &frame);
            RECT inside;
            EXPECT_TRUE(IntersectRect(&inside, &frame, &screen) && EqualRect(&inside, &frame))
                << "on the screen";
            PostMessageA(dialog, WM_CLOSE, 0, 0);
        });
        vcl::ShowMessage(message);
        EXPECT_TRUE(inside.Ran());
    }
}

// A list of many programs in use: the dialog stays within the screen, its buttons on it.
TEST(MessageDlg, ATextTallerThanTheScreenKeepsTheButtonsOnIt) {
    vcl::Application().Initialize();
    fixture::DialogWatchdog watchdog(FailWhenStuck);
    std::string text;
    for (int line = 0; line < 400; ++line)
        text += "Beispiel.tv8 - Torvel 98 (Prozess " + std::to_string(line) + ")\n";
    InsideTheLoop inside([&](HWND dialog) {
        RECT frame, client, work{};
        GetWindowRect(dialog, &frame);
        GetClientRect(dialog, &client);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_GE(frame.top, work.top);
        EXPECT_LE(frame.bottom, work.bottom);
        for (int id : {IDCLOSE, IDCANCEL}) {
            HWND button = GetDlgItem(dialog, id);
            ASSERT_TRUE(button) << id;
            RECT r = ChildRect(dialog, button);
            EXPECT_GT(r.top, 0) << id;
            EXPECT_LE(r.bottom, client.bottom) << id;
        }
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
    vcl::MessageDlg(text, {{"Schließen", IDCLOSE}, {"Abbrechen", IDCANCEL}}, IDCANCEL);
    EXPECT_TRUE(inside.Ran());
}

TEST(ShowMessage, IsAModalDialogWithReadableTextAndADefaultOk) {
    vcl::Application().Initialize();
    fixture::DialogWatchdog watchdog(FailWhenStuck);
    vcl::UniqueWindow other(CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 10,
                                            10, nullptr, nullptr, nullptr, nullptr));
    std::string caption, text;
    bool otherDisabled = false, okIsDefault = false;
    InsideTheLoop inside([&](HWND dialog) {
        char buffer[256];
        GetWindowTextA(dialog, buffer, sizeof buffer);
        caption = buffer;
        GetWindowTextA(FindWindowExA(dialog, nullptr, "Static", nullptr), buffer, sizeof buffer);
        text = buffer;
        HWND ok = GetDlgItem(dialog, IDOK);
        okIsDefault = (GetWindowLongA(ok, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
        otherDisabled = !IsWindowEnabled(other.get());
        // Esc closes it, as the cancel button.
        PostMessageA(ok, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    vcl::ShowMessage("Torvel 98 wurde erfolgreich deinstalliert!");
    ASSERT_TRUE(inside.Ran());
    EXPECT_EQ(caption, vcl::Application().Title());
    EXPECT_EQ(text, "Torvel 98 wurde erfolgreich deinstalliert!");
    EXPECT_TRUE(okIsDefault);
    EXPECT_TRUE(otherDisabled);
    EXPECT_TRUE(IsWindowEnabled(other.get())) << "enabled again afterwards";
}

struct EndingCase {
    const char* name;
    bool toOk; // to the "OK" button, else to the dialog
    UINT message;
    WPARAM wParam;
    bool sent; // sent as assistive technology does, else posted as the keyboard does
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogEnding : public ::testing::TestWithParam<EndingCase> {};

// The answer comes from another thread once the dialog is known to wait in its loop: a sent
// one is handled inside that wait, and the dialog must end at once all the same.
TEST_P(DialogEnding, EndsAtOnceWhenAnsweredFromAnotherThread) {
    vcl::Application().Initialize();
    fixture::DialogWatchdog watchdog(FailWhenStuck);
    const EndingCase& c = GetParam();
    vcl::UniqueKernelObject waiting(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<HWND> shown = nullptr;
    std::atomic<bool> returned = false, ended = false;
    // A window that appears under the pointer gets a mouse move from the system, a message that
    // would wake the loop whatever the answer did: the pointer is moved out of the way first.
    SetCursorPos(0, 0);
    InsideTheLoop inside([&](HWND dialog) {
        shown = dialog;
        SetEvent(waiting.get());
    });
    Thread user([&] {
        if (WaitForSingleObject(waiting.get(), 10000) != WAIT_OBJECT_0) return;
        HWND dialog = shown;
        HWND target = c.toOk ? GetDlgItem(dialog, IDOK) : dialog;
        DWORD_PTR result;
        if (c.sent)
            SendMessageTimeoutA(target, c.message, c.wParam, 0, SMTO_NORMAL, 5000, &result);
        else
            PostMessageA(target, c.message, c.wParam, 1);
        ended = fixture::WaitFor([&] { return returned.load(); }, 2000);
        // Lets a dialog that missed the answer see a message and look at its flag again.
        if (!ended) PostMessageA(dialog, WM_NULL, 0, 0);
    });
    vcl::ShowMessage("Registry Fehler! 092");
    returned = true;
    user.Join();
    EXPECT_TRUE(inside.Ran());
    EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(
    ShowMessage, DialogEnding,
    ::testing::Values(
        EndingCase{
            .name = "SentClick", .toOk = true, .message = BM_CLICK, .wParam = 0, .sent = true},
        EndingCase{
            .name = "SentClose", .toOk = false, .message = WM_CLOSE, .wParam = 0, .sent = true},
        EndingCase{.name = "SentCloseBox",
                   .toOk = false,
                   .message = WM_SYSCOMMAND,
                   .wParam = SC_CLOSE,
                   .sent = true},
        EndingCase{.name = "Enter",
                   .toOk = true,
                   .message = WM_KEYDOWN,
                   .wParam = VK_RETURN,
                   .sent = false}),
    [](const auto& info) { return std::string(info.param.name); });

// A quit that arrives while the dialog waits ends it and goes on, with its exit code, to the
// loop outside.
TEST(ShowMessage, PassesAQuitWithItsCodeToTheOuterLoop) {
    vcl::Application().Initialize();
    fixture::DialogWatchdog watchdog(FailWhenStuck);
    DWORD gui = GetCurrentThreadId();
    vcl::UniqueKernelObject waiting(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    InsideTheLoop inside([&](HWND) { SetEvent(waiting.get()); });
    Thread ending([&] {
        if (WaitForSingleObject(waiting.get(), 10000) == WAIT_OBJECT_0)
            PostThreadMessageA(gui, WM_QUIT, 7, 0);
    });
    vcl::ShowMessage("Registry Fehler! 093");
    ending.Join();
    EXPECT_TRUE(inside.Ran());
    MSG quit{};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
}
