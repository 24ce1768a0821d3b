// The confirmation window, seen and used from outside the program.
#include "Driver.h"
#include "support/Display.h"
#include "support/Fixture.h"
#include "vcl/platform/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace driver;

namespace {

// Client points of the buttons: "JA" at (296, 128) and "NEIN" at (392, 128), both 75 x 50.
bool IsLime(COLORREF c) {
    // The match is exact, so a blended or shaded pixel does not count as lime.
    return c == RGB(0, 255, 0);
}
bool IsRed(COLORREF c) {
    return c == RGB(255, 0, 0);
}

} // namespace

TEST(Window, OpensCentredWithItsCaptionSizeAndOwner) {
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    EXPECT_EQ(WindowText(form), "Uninstall Torvel 98.2");
    RECT client, frame;
    GetClientRect(form, &client);
    GetWindowRect(form, &frame);
    EXPECT_EQ(client.right, 561);
    EXPECT_EQ(client.bottom, 196);
    // The outer frame is what gets centred, not the client area. Integer division drops the half
    // pixel: a frame 567 wide on a 1920 screen must start at 676.
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);

    LONG style = GetWindowLongA(form, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);

    HWND owner = GetWindow(form, GW_OWNER);
    ASSERT_TRUE(owner);
    EXPECT_EQ(ClassName(owner), "TApplication");
    EXPECT_EQ(WindowText(owner), "Uninstallp");
}

TEST(Window, LooksAsDesigned) {
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    // The window may exist before it is painted, so every poll takes a fresh screenshot. The
    // checks below then all read the single image in `shot`.
    ASSERT_TRUE(WaitFor([&] { return IsLime(Screenshot(form).Pixel(kJa.x, 144)); }, 5000));
    Screenshot shot(form);
    shot.Save(ArtifactDir() + "\\window.bmp");
    EXPECT_TRUE(IsLime(shot.Pixel(kJa.x, 144)));
    EXPECT_TRUE(IsRed(shot.Pixel(kNein.x, 144)));
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // With the button's corner at (296, 128) and its height of 50, this point lies 4 pixels in and
    // 42 down, near the lower left corner.
    EXPECT_EQ(shot.Pixel(300, 170), face) << "button face of JA";
    EXPECT_EQ(shot.Pixel(5, 5), face) << "window background";
    // The question: dark text pixels along its first line.
    int dark = 0;
    // Each comparison adds 0 or 1, over 20 rows of 460 pixels. Only the red channel is tested.
    for (int y = 64; y < 84; ++y)
        for (int x = 40; x < 500; ++x)
            dark += GetRValue(shot.Pixel(x, y)) < 100;
    EXPECT_GT(dark, 200);

    // The heading: face in window-text colour, grey one pixel right and down, white one up and
    // left.
    auto box = [&](COLORREF color) {
        // The rectangle starts inside out, so the first match sets all four sides; with no match,
        // right stays -1. Right and bottom are exclusive: a lone pixel at (30, 12) gives 30, 12,
        // 31, 13. The scan ends at y 59, above the rows of the question.
        RECT r{1000, 1000, -1, -1};
        for (int y = 8; y < 60; ++y)
            for (int x = 20; x < 540; ++x)
                if (shot.Pixel(x, y) == color) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    };
    RECT faceBox = box(GetSysColor(COLOR_WINDOWTEXT)), grey = box(RGB(128, 128, 128)),
         white = box(RGB(255, 255, 255));
    ASSERT_GT(faceBox.right, 0) << "no heading drawn";
    EXPECT_EQ(faceBox.left, 29 + 1) << "the 'T' starts a pixel into the control";
    // Each shifted copy is compared only on the sides where it sticks out past the face.
    EXPECT_EQ(grey.right, faceBox.right + 1);
    EXPECT_GE(grey.bottom, faceBox.bottom)
        << "one lower, where the control's bottom edge does not cut it";
    EXPECT_EQ(white.left, faceBox.left - 1);
    EXPECT_EQ(white.top, faceBox.top - 1);
}

struct EndingCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*end)(HWND form);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EndingCase. Without it, failures would show the parameter as raw bytes.
void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class Ending : public ::testing::TestWithParam<EndingCase> {};

TEST_P(Ending, ClosesWithExitCodeZero) {
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    GetParam().end(form);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The two close messages are posted, not sent, so the test does not block while
// the window handles them.
INSTANTIATE_TEST_SUITE_P(
    Window, Ending,
    ::testing::Values(EndingCase{"Nein", [](HWND f) { Click(f, kNein.x, kNein.y); }},
                      EndingCase{"AltF4", [](HWND f) { Key(f, VK_F4, true); }},
                      EndingCase{"CloseBox",
                                 [](HWND f) { PostMessageA(f, WM_SYSCOMMAND, SC_CLOSE, 0); }},
                      EndingCase{"CloseMessage", [](HWND f) { PostMessageA(f, WM_CLOSE, 0, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the input has been handled (InputHandled), the window must still be asking: no message,
// the bar hidden. It is restored for what follows.
void ExpectStillAsking(Program& program, HWND form) {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(InputHandled(program, form)) << "the program ended or did not answer";
    EXPECT_FALSE(fixture::FindDialog(GetProcessId(program.Process())));
    HWND bar = FindWindowExA(form, nullptr, "msctls_progress32", nullptr);
    // A missing bar passes as well as a hidden one. The style bit gives the bar's own state,
    // whereas IsWindowVisible would also depend on its parents.
    EXPECT_FALSE(bar && (GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE)) << "no bar shown";
    EXPECT_TRUE(Restore(form));
}

TEST(Window, PressReleasedOutsideAButtonDoesNotClick) {
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    MouseMove(form, kNein.x, kNein.y, false);
    MouseDown(form, kNein.x, kNein.y);
    // (520, 20) is outside both buttons: NEIN covers x 392 to 467 and y 128 to 178.
    MouseMove(form, 520, 20, true);
    MouseUp(form, 520, 20);
    ExpectStillAsking(program, form);
    // A complete click must still end the program, which shows that the abandoned press left the
    // button usable.
    Click(form, kNein.x, kNein.y);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST(Window, EnterEscAndTabDoNothing) {
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    // The state is checked once after all four keys, so a failure does not tell which key caused
    // it.
    for (UINT key : {VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE})
        Key(form, key);
    ExpectStillAsking(program, form);
    Click(form, kNein.x, kNein.y);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST(Window, MinimizesTheWholeApplicationAndRestores) {
    Program program;
    HWND form = program.Form();
    ASSERT_TRUE(form);
    HWND app = GetWindow(form, GW_OWNER);
    PostMessageA(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // PostMessageA returns before the message is handled, hence the polling. The command goes to
    // the form, but its owner becomes the icon while the form is hidden, so the restore must go to
    // the owner.
    EXPECT_TRUE(WaitFor([&] { return IsIconic(app) && !IsWindowVisible(form); }));
    PostMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(app) && IsWindowVisible(form); }));
}

TEST(Window, StartsMinimizedWithOnlyTheApplicationButton) {
    Program program(SW_SHOWMINNOACTIVE);
    HWND form = program.Form(false);
    ASSERT_TRUE(form);
    HWND app = GetWindow(form, GW_OWNER);
    EXPECT_TRUE(WaitFor([&] { return IsIconic(app); }));
    // Checked only after the owner is iconic, when start-up has got far enough for the answer to
    // mean something.
    EXPECT_FALSE(IsWindowVisible(form));
    PostMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(form); }));
}

TEST(Window, StartsMaximizedWhenAskedTo) {
    Program program(SW_SHOWMAXIMIZED);
    HWND form = program.Form();
    ASSERT_TRUE(form);
    // The window has no maximize box, yet the show command must still maximize it.
    EXPECT_TRUE(WaitFor([&] { return IsZoomed(form) != FALSE; }));
}

namespace {

// A negative height asks CreateFontA for a character height, while the result is the full cell
// height of the text. The locals are destroyed in reverse order, so the selection ends before the
// font and the device context go.
int TextHeight(int fontHeight) {
    vcl::WindowDC screen(nullptr);
    vcl::UniqueFont font(CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                     0, 0, "MS Sans Serif"));
    vcl::SelectedObject selected(screen.get(), font.get());
    SIZE size{};
    GetTextExtentPoint32A(screen.get(), "0", 1, &size);
    return size.cy;
}

} // namespace

TEST(Window, ScalesWithItsFontAtAnotherDpi) {
    // At 120 pixels per inch the 8-point font is 14 pixels high; the window grows with its text.
    int height = TextHeight(-MulDiv(11, 120, 96));
    // 13 is the divisor of the scaling below; an equal height would give a factor of 1 and the
    // test would prove nothing.
    ASSERT_NE(height, 13);
    // The optional lets the program start inside the block, while `dpi` exists, and live on after
    // it.
    std::optional<Program> program;
    {
        fixture::LogPixels dpi(120);
        program.emplace();
    }
    HWND form = program->Form();
    ASSERT_TRUE(form);
    RECT client;
    GetClientRect(form, &client);
    // With a height of 16, for example, 561 becomes 690 and 196 becomes 241.
    EXPECT_EQ(client.right, MulDiv(561, height, 13));
    EXPECT_EQ(client.bottom, MulDiv(196, height, 13));
    // The click point must scale too: at height 16 NEIN starts at x 482, beyond its unscaled right
    // edge of 467.
    Click(form, MulDiv(kNein.x, height, 13), MulDiv(kNein.y, height, 13));
    EXPECT_EQ(program->WaitForExit(), 0u);
}
