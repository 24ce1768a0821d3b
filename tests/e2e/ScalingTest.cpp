// The window at other display resolutions: started there, and moved there from another, as
// Windows tells a window taken to a monitor of another scale.
#include "Driver.h"
#include "support/Display.h"
#include "support/Msaa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace driver;

namespace {

// The windowless controls as the window's description has them, in paint order; a caption
// marks a label that sizes itself to it.
struct DesignedControl {
    const char* caption;
    RECT bounds;
    const char* fontName;
    int fontHeight;
    int weight;
    BYTE charset;
};

constexpr DesignedControl kHeading{
    "Torvel 98 - Deinstallationsprogramm", {29, 16, 508, 48}, "Arial", -27, FW_BOLD, ANSI_CHARSET};
constexpr DesignedControl kJa{nullptr, {296, 128, 371, 178}, "MS Sans Serif", -11,
                              FW_BOLD, DEFAULT_CHARSET};
constexpr DesignedControl kNein{nullptr, {392, 128, 467, 178}, "MS Sans Serif", -11,
                                FW_BOLD, DEFAULT_CHARSET};
constexpr DesignedControl kControls[] = {
    kHeading,
    {"Sind Sie sicher, daß Sie Torvel 98 mit all seinen Komponenten",
     {40, 64, 475, 84},
     "MS Sans Serif",
     -16,
     FW_NORMAL,
     DEFAULT_CHARSET},
    {"deinstallieren möchten?",
     {40, 96, 208, 116},
     "MS Sans Serif",
     -16,
     FW_NORMAL,
     DEFAULT_CHARSET},
    kJa,
    kNein,
};

vcl::UniqueFont MakeFont(const DesignedControl& c, int height) {
    return vcl::UniqueFont(
        CreateFontA(height, 0, 0, 0, c.weight, 0, 0, 0, c.charset, 0, 0, 0, 0, c.fontName));
}

SIZE TextExtent(const DesignedControl& c, int fontHeight) {
    vcl::WindowDC screen(nullptr);
    vcl::UniqueFont font = MakeFont(c, fontHeight);
    vcl::SelectedObject selected(screen.get(), font.get());
    RECT r{};
    DrawTextA(screen.get(), c.caption, -1, &r, DT_CALCRECT | DT_EXPANDTABS);
    return {r.right, r.bottom};
}

// The scaling rule: the form's 8-point font at the resolution, and every size by how its text
// height compares to the design's 13 pixels.
struct Scale {
    int textHeight;
    explicit Scale(int dpi) {
        DesignedControl formFont{nullptr, {}, "MS Sans Serif", 0, FW_NORMAL, DEFAULT_CHARSET};
        vcl::WindowDC screen(nullptr);
        vcl::UniqueFont font = MakeFont(formFont, MulDiv(-11, dpi, 96));
        vcl::SelectedObject selected(screen.get(), font.get());
        SIZE size{};
        GetTextExtentPoint32A(screen.get(), "0", 1, &size);
        textHeight = size.cy;
    }
    int operator()(int designed) const { return MulDiv(designed, textHeight, 13); }
    RECT Bounds(const DesignedControl& c) const {
        const RECT& d = c.bounds;
        RECT r{(*this)(d.left), (*this)(d.top), 0, 0};
        SIZE size{(*this)(d.right - d.left), (*this)(d.bottom - d.top)};
        if (c.caption) size = TextExtent(c, (*this)(c.fontHeight));
        r.right = r.left + size.cx;
        r.bottom = r.top + size.cy;
        return r;
    }
};

// What a user and a screen reader see of the window's geometry: the client size and the
// windowless controls' rectangles in client coordinates.
struct Layout {
    SIZE client{};
    std::vector<RECT> controls;
};

Layout ExpectedLayout(int dpi) {
    Scale scale(dpi);
    Layout layout{{scale(561), scale(196)}, {}};
    for (const auto& c : kControls)
        layout.controls.push_back(scale.Bounds(c));
    return layout;
}

Layout ReadLayout(HWND form) {
    Layout layout;
    RECT client;
    GetClientRect(form, &client);
    layout.client = {client.right, client.bottom};
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    auto object = fixture::ClientObject(form);
    long count = 0;
    if (!object || object->get_accChildCount(&count) != S_OK) return layout;
    for (long id = 1; id <= count; ++id) {
        long left = 0, top = 0, width = 0, height = 0;
        object->accLocation(&left, &top, &width, &height, fixture::ChildId(id));
        left -= origin.x;
        top -= origin.y;
        layout.controls.push_back({left, top, left + width, top + height});
    }
    return layout;
}

std::string Describe(const Layout& layout) {
    std::string text = std::to_string(layout.client.cx) + "x" + std::to_string(layout.client.cy);
    for (const RECT& r : layout.controls)
        text += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
                std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    return text;
}

bool Within(const Layout& a, const Layout& b, int tolerance) {
    auto close = [&](LONG x, LONG y) { return std::abs(x - y) <= tolerance; };
    if (!close(a.client.cx, b.client.cx) || !close(a.client.cy, b.client.cy)) return false;
    if (a.controls.size() != b.controls.size()) return false;
    for (size_t i = 0; i < a.controls.size(); ++i) {
        const RECT &p = a.controls[i], &q = b.controls[i];
        if (!close(p.left, q.left) || !close(p.top, q.top) || !close(p.right, q.right) ||
            !close(p.bottom, q.bottom))
            return false;
    }
    return true;
}

// The program, started while Wine gives programs the resolution.
class StartedAt {
public:
    explicit StartedAt(int dpi) {
        fixture::LogPixels resolution{DWORD(dpi)};
        program.emplace();
    }
    std::optional<Program> program;
};

std::string DpiName(const ::testing::TestParamInfo<int>& info) {
    return std::to_string(info.param) + "dpi";
}

class ScalingAtStart : public ::testing::TestWithParam<int> {};

TEST_P(ScalingAtStart, FollowsTheFontsTextHeight) {
    if (OnTheEmulated32BitTier()) GTEST_SKIP() << kNotOnTheEmulatedTier;
    fixture::ComThread com;
    StartedAt started(GetParam());
    HWND form = started.program->Form();
    ASSERT_TRUE(form);
    Layout expected = ExpectedLayout(GetParam()), seen = ReadLayout(form);
    EXPECT_TRUE(Within(seen, expected, 0))
        << "seen     " << Describe(seen) << "\nexpected " << Describe(expected);
}

INSTANTIATE_TEST_SUITE_P(Scaling, ScalingAtStart, ::testing::Values(96, 120, 144, 192), DpiName);

LONG CentreX(const RECT& r) {
    return (r.left + r.right) / 2;
}

// What a user sees of a button inside its edges: the caption (the lowest band of rows with
// pixels darker than the button's face), its ink (each pixel counted by how much darker it is,
// so that smoothed edges count as much as they show), the lamp's lit pixels and the colours of
// the rows above the caption, where the lamp is.
struct ButtonLook {
    double captionInk = 0;
    LONG captionWidth = 0;
    int lampLit = 0;
    std::set<COLORREF> lampColours;
};

int Brightness(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

ButtonLook LookOf(const Screenshot& shot, RECT button, COLORREF lit) {
    RECT inner = button;
    InflateRect(&inner, -3, -3);
    const int face = Brightness(shot.Pixel(inner.left, inner.top));
    auto ink = [&](int x, int y) { return std::max(0, face - Brightness(shot.Pixel(x, y))); };
    auto marked = [&](int x, int y) { return ink(x, y) > 3 * 16; };
    auto rowMarked = [&](int y) {
        for (int x = inner.left; x < inner.right; ++x)
            if (marked(x, y)) return true;
        return false;
    };
    int captionBottom = inner.bottom;
    while (captionBottom > inner.top && !rowMarked(captionBottom - 1))
        --captionBottom;
    int captionTop = captionBottom;
    while (captionTop > inner.top && rowMarked(captionTop - 1))
        --captionTop;

    ButtonLook look;
    LONG left = inner.right, right = inner.left;
    for (int y = captionTop; y < captionBottom; ++y)
        for (int x = inner.left; x < inner.right; ++x) {
            look.captionInk += double(ink(x, y)) / face;
            if (marked(x, y)) {
                left = std::min<LONG>(left, x);
                right = std::max<LONG>(right, x + 1);
            }
        }
    look.captionWidth = std::max<LONG>(0, right - left);
    for (int y = inner.top; y < captionTop; ++y)
        for (int x = inner.left; x < inner.right; ++x) {
            look.lampColours.insert(shot.Pixel(x, y));
            look.lampLit += shot.Pixel(x, y) == lit;
        }
    return look;
}

struct LookedAt {
    double scale;
    std::vector<ButtonLook> buttons;
};

constexpr std::pair<DesignedControl, COLORREF> kLampButtons[] = {{kJa, RGB(0, 255, 0)},
                                                                 {kNein, RGB(255, 0, 0)}};

// Whether both lamps are drawn within a few seconds of the window's start.
bool LampsDrawn(HWND form, const Scale& scale) {
    return WaitFor(
        [&] {
            Screenshot shot(form);
            for (auto [button, lit] : kLampButtons)
                if (shot.BoxOf(lit, scale.Bounds(button)).right < 0) return false;
            return true;
        },
        5000);
}

// The window as started at the resolution, once both lamps are drawn; saved in
// build/artifacts/window-<dpi>.bmp, to be looked at as well.
LookedAt LookAtButtons(int dpi) {
    StartedAt started(dpi);
    HWND form = started.program->Form();
    EXPECT_TRUE(form);
    Scale scale(dpi);
    EXPECT_TRUE(LampsDrawn(form, scale));
    Screenshot shot(form);
    shot.Save(ArtifactDir() + "\\window-" + std::to_string(dpi) + ".bmp");
    LookedAt seen{scale.textHeight / 13.0, {}};
    for (auto [button, lit] : kLampButtons)
        seen.buttons.push_back(LookOf(shot, scale.Bounds(button), lit));
    return seen;
}

class ScaledLook : public ::testing::TestWithParam<int> {};

TEST_P(ScaledLook, HeadingEmbossedWholeAndLampsCentred) {
    StartedAt started(GetParam());
    HWND form = started.program->Form();
    ASSERT_TRUE(form);
    Scale scale(GetParam());
    RECT heading = scale.Bounds(kHeading);
    ASSERT_TRUE(LampsDrawn(form, scale));
    Screenshot shot(form);

    // The heading: its face, a white copy one pixel up and left, a grey one one pixel right and
    // down; the whole caption drawn, nothing of it cut at the control's or the window's edge.
    RECT around = heading;
    InflateRect(&around, 4, 4);
    RECT face = shot.BoxOf(GetSysColor(COLOR_WINDOWTEXT), around);
    RECT white = shot.BoxOf(RGB(255, 255, 255), around);
    RECT grey = shot.BoxOf(RGB(128, 128, 128), around);
    ASSERT_GT(face.right, 0) << "no heading drawn";
    EXPECT_EQ(white.left, face.left - 1);
    EXPECT_EQ(white.top, face.top - 1);
    EXPECT_EQ(grey.right, face.right + 1);
    SIZE caption = TextExtent(kHeading, scale(kHeading.fontHeight));
    // Less only the outer letters' side bearings, which grow with the font.
    EXPECT_GE(face.right - face.left, caption.cx - scale(4)) << "the caption is cut";
    EXPECT_LT(grey.right, shot.Width());

    for (auto [control, lit] : kLampButtons) {
        RECT button = scale.Bounds(control), lamp = shot.BoxOf(lit, button);
        ASSERT_GT(lamp.right, 0);
        EXPECT_NEAR(CentreX(lamp), CentreX(button), 1) << "lamp centred on its button";
    }
}

// The buttons as at the design's resolution, enlarged: a bold caption of the scaled size (its ink
// grows with the area, its width with the scale) and the lamp's pixel art enlarged by the whole
// factor nearest to the scale, in the art's own colours.
TEST_P(ScaledLook, ButtonsLookLikeTheDesignEnlarged) {
    LookedAt design = LookAtButtons(96), seen = LookAtButtons(GetParam());
    double f = seen.scale / design.scale;
    for (size_t i = 0; i < seen.buttons.size(); ++i) {
        const ButtonLook &d = design.buttons[i], &s = seen.buttons[i];
        SCOPED_TRACE(i == 0 ? "JA" : "NEIN");
        ASSERT_GT(d.captionInk, 0);
        ASSERT_GT(d.lampLit, 0);
        EXPECT_NEAR(s.captionInk / (d.captionInk * f * f), 1.0, 0.25) << "caption's ink";
        EXPECT_NEAR(s.captionWidth / (d.captionWidth * f), 1.0, 0.15) << "caption's width";
        EXPECT_NEAR(std::sqrt(double(s.lampLit) / d.lampLit), f, 0.5) << "lamp's size";
        for (COLORREF c : s.lampColours)
            EXPECT_TRUE(d.lampColours.count(c))
                << "a colour the lamp does not have: " << std::hex << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Scaling, ScaledLook, ::testing::Values(144, 192), DpiName);

// A move is told by WM_DPICHANGED; Wine never sends it (one display, one resolution), so the
// tests send it as Windows does.
class ScalingOnMove : public ::testing::Test {
protected:
    void SetUp() override {
        if (OnTheEmulated32BitTier()) GTEST_SKIP() << kNotOnTheEmulatedTier;
    }
    fixture::ComThread com;
};

TEST_F(ScalingOnMove, ToAnotherResolutionLaysOutAsAStartThere) {
    Layout startedThere;
    {
        StartedAt started(144);
        HWND form = started.program->Form();
        ASSERT_TRUE(form);
        startedThere = ReadLayout(form);
    }
    StartedAt started(96);
    HWND form = started.program->Form();
    ASSERT_TRUE(form);
    RECT before;
    GetWindowRect(form, &before);
    ASSERT_TRUE(MoveToDpi(*started.program, form, 144));
    Layout moved = ReadLayout(form);
    EXPECT_TRUE(Within(moved, startedThere, 1))
        << "moved      " << Describe(moved) << "\nstarted at " << Describe(startedThere);
    RECT after;
    GetWindowRect(form, &after);
    EXPECT_EQ(after.left, before.left) << "the suggested rectangle's place";
    EXPECT_EQ(after.top, before.top);
    // Still answered at the new place: "NEIN" ends the program.
    RECT nein = startedThere.controls[4];
    Click(form, CentreX(nein), (nein.top + nein.bottom) / 2);
    EXPECT_EQ(started.program->WaitForExit(), 0u);
}

TEST_F(ScalingOnMove, BackAndForthReturnsExactlyToTheFirstLayout) {
    StartedAt started(96);
    HWND form = started.program->Form();
    ASSERT_TRUE(form);
    Layout first = ReadLayout(form);
    for (int dpi : {144, 192, 96})
        ASSERT_TRUE(MoveToDpi(*started.program, form, dpi)) << dpi;
    Layout back = ReadLayout(form);
    EXPECT_TRUE(Within(back, first, 0))
        << "back  " << Describe(back) << "\nfirst " << Describe(first);
}

} // namespace
