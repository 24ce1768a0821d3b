// The message dialog: its metrics, and the real dialog read from another thread.
#include "vcl/Dialogs.h"
#include "vcl/Application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

struct LayoutCase {
    SIZE text;
    int c, h;
    int clientWidth, clientHeight;
    RECT textRect, button;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "c=" << c.c << " h=" << c.h;
}

class DialogLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DialogLayout, FollowsTheFontsAverageLetter) {
    const LayoutCase& p = GetParam();
    vcl::MessageDialogLayout layout = vcl::LayoutMessageDialog(p.text, p.c, p.h);
    EXPECT_EQ(layout.clientWidth, p.clientWidth);
    EXPECT_EQ(layout.clientHeight, p.clientHeight);
    EXPECT_TRUE(EqualRect(&layout.text, &p.textRect));
    EXPECT_TRUE(EqualRect(&layout.button, &p.button))
        << layout.button.left << "," << layout.button.top << "," << layout.button.right << ","
        << layout.button.bottom;
}

// Margins 8c/4 and 8h/8, gap 10h/8, button 50c/4 x 14h/8, each rounded to the nearest integer.
INSTANTIATE_TEST_SUITE_P(
    Metrics, DialogLayout,
    ::testing::Values(
        // c 6, h 13: margins 12 and 13, gap 16 (16.25), button 75 x 23 (22.75).
        LayoutCase{{200, 13}, 6, 13, 224, 78, {12, 13, 212, 26}, {74, 42, 149, 65}},
        // c 7, h 15: margins 14 and 15, gap 19 (18.75), button 88 (87.5) x 26 (26.25).
        LayoutCase{{40, 30}, 7, 15, 116, 105, {14, 15, 54, 45}, {14, 64, 102, 90}}));

TEST(ShowMessage, IsAModalDialogWithReadableTextAndADefaultOk) {
    vcl::Application().Initialize();
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    std::string caption, text;
    bool otherDisabled = false, okIsDefault = false;
    RECT client{};
    std::thread user([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && !(dialog = FindWindowA("TMessageForm", nullptr)); ++i)
            Sleep(10);
        if (!dialog) return;
        char buffer[256];
        GetWindowTextA(dialog, buffer, sizeof buffer);
        caption = buffer;
        GetWindowTextA(FindWindowExA(dialog, nullptr, "Static", nullptr), buffer, sizeof buffer);
        text = buffer;
        HWND ok = GetDlgItem(dialog, IDOK);
        okIsDefault = (GetWindowLongA(ok, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
        otherDisabled = !IsWindowEnabled(other);
        GetClientRect(dialog, &client);
        // Esc closes it, as the cancel button.
        PostMessageA(ok, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    vcl::ShowMessage("Torvel 98 wurde erfolgreich deinstalliert!");
    user.join();
    EXPECT_EQ(caption, vcl::Application().Title());
    EXPECT_EQ(text, "Torvel 98 wurde erfolgreich deinstalliert!");
    EXPECT_TRUE(okIsDefault);
    EXPECT_TRUE(otherDisabled);
    EXPECT_TRUE(IsWindowEnabled(other)) << "enabled again afterwards";
    EXPECT_GT(client.right, 100);
    DestroyWindow(other);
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

TEST_P(DialogEnding, EndsAtOnceWhenAnsweredFromAnotherThread) {
    vcl::Application().Initialize();
    const EndingCase& c = GetParam();
    std::atomic<bool> returned = false, ended = false;
    std::thread user([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && !(dialog = FindWindowA("TMessageForm", nullptr)); ++i)
            Sleep(10);
        if (!dialog) return;
        // Once shown and painted the dialog waits in its loop for input.
        Sleep(300);
        HWND target = c.toOk ? GetDlgItem(dialog, IDOK) : dialog;
        DWORD_PTR result;
        if (c.sent)
            SendMessageTimeoutA(target, c.message, c.wParam, 0, SMTO_NORMAL, 5000, &result);
        else
            PostMessageA(target, c.message, c.wParam, 1);
        for (int i = 0; i < 200 && !returned; ++i)
            Sleep(10);
        ended = returned.load();
        // Lets a dialog that missed the answer see a message and look at its flag again.
        if (!ended) PostMessageA(dialog, WM_NULL, 0, 0);
    });
    vcl::ShowMessage("Registry Fehler! 092");
    returned = true;
    user.join();
    EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(ShowMessage, DialogEnding,
                         ::testing::Values(EndingCase{"SentClick", true, BM_CLICK, 0, true},
                                           EndingCase{"SentClose", false, WM_CLOSE, 0, true},
                                           EndingCase{"SentCloseBox", false, WM_SYSCOMMAND,
                                                      SC_CLOSE, true},
                                           EndingCase{"Enter", true, WM_KEYDOWN, VK_RETURN, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A quit that arrives while the dialog waits ends it and goes on, with its exit code, to the
// loop outside.
TEST(ShowMessage, PassesAQuitWithItsCodeToTheOuterLoop) {
    vcl::Application().Initialize();
    DWORD gui = GetCurrentThreadId();
    std::thread ending([&] {
        for (int i = 0; i < 500 && !FindWindowA("TMessageForm", nullptr); ++i)
            Sleep(10);
        PostThreadMessageA(gui, WM_QUIT, 7, 0);
    });
    vcl::ShowMessage("Registry Fehler! 093");
    ending.join();
    MSG quit{};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
}
