// The embossed label: its setters, its drawing into an off-screen bitmap and its mouse capture.
#include "controls/Mylabel.h"
#include "support/Fixture.h"
#include "support/Pixels.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Places the label on a shown host form and observes it in three ways. Repaint requests are read
// from the window's update region. Drawing is checked by painting the form into a bitmap and
// looking for the bounding boxes of single colours. Mouse capture is followed by sending messages
// to the form's window, with the host counting the OnMouseOut events bound to "LeftIt". Host
// clears the update region before it returns the form, so a request seen later comes from what the
// test did.
class THostForm : public vcl::TForm {
public:
    THostForm() : TForm("THostForm") {}
    vcl::TEventBinding FindMethod(const std::string& name) override {
        if (name == "LeftIt") return {name, [this](vcl::TObject&) { ++outs; }};
        return TForm::FindMethod(name);
    }
    int outs = 0;
};

// The label text is inserted inside the form object and closed by the "end" added here, so it must
// hold complete child objects and finish with a line break. The form is 4000 wide to leave room
// for a caption of 300 letters.
std::unique_ptr<THostForm> Host(const std::string& label) {
    auto form = std::make_unique<THostForm>();
    form->LoadFromDescription(vcl::ParseFormDescription(
        "object F: THostForm\n  ClientWidth = 4000\n  ClientHeight = 120\n" + label + "end\n"));
    // Shown, so that repaint requests collect in the window's update region.
    form->Show(SW_SHOWNOACTIVATE);
    // Showing the window leaves a paint request of its own, which would otherwise be taken for one
    // made by a setter.
    ValidateRect(form->Handle(), nullptr);
    return form;
}

// Several tests build on these values: the left edge at 10, a font large enough for the shades to
// be told from the face, and no style or offsets, so that the label shows what it starts with.
const char* const kHeading = R"(  object H: TmyLabel3d
    Left = 10
    Top = 20
    Caption = 'Torvel 98'
    Font.Height = -27
    Font.Name = 'Arial'
    Font.Style = [fsBold]
    ParentFont = False
  end
)";

// Whether a paint request for the control is pending on its window.
bool RepaintRequested(vcl::TForm& form) {
    RECT r;
    // FALSE asks only whether something is pending, without erasing the background or using up the
    // request.
    return GetUpdateRect(form.Handle(), &r, FALSE) != FALSE;
}

} // namespace

TEST(Mylabel3d, SettersStoreAndRepaintAsDeclared) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    // The steps run in order on one label, and each builds on the state left by the one before.
    // Colour, style and offset setters request a repaint only when the value changes, while the
    // lock setter does so on each call. While locked, the left-top colour reads white and a new
    // colour is dropped: 0x00FF00 set under the lock never shows up, and unlocking brings back
    // 0x0000FF. The "same" steps also pin the starting values 0x808080, 5 and -5.
    const struct {
        const char* step;
        std::function<void()> set;
        bool repaint;
        vcl::TColor leftTop;
    } steps[] = {
        {.step = "left-top changed",
         .set = [&] { h.SetAShadeLeftTop(0x0000FF); },
         .repaint = true,
         .leftTop = 0x0000FF},
        {.step = "left-top again",
         .set = [&] { h.SetAShadeLeftTop(0x0000FF); },
         .repaint = false,
         .leftTop = 0x0000FF},
        {.step = "lock",
         .set = [&] { h.SetAShadeLTSet(true); },
         .repaint = true,
         .leftTop = 0xFFFFFF},
        {.step = "left-top while locked",
         .set = [&] { h.SetAShadeLeftTop(0x00FF00); },
         .repaint = false,
         .leftTop = 0xFFFFFF},
        {.step = "lock again",
         .set = [&] { h.SetAShadeLTSet(true); },
         .repaint = true,
         .leftTop = 0xFFFFFF},
        {.step = "unlock",
         .set = [&] { h.SetAShadeLTSet(false); },
         .repaint = true,
         .leftTop = 0x0000FF},
        {.step = "unlock again",
         .set = [&] { h.SetAShadeLTSet(false); },
         .repaint = true,
         .leftTop = 0x0000FF},
        {.step = "style changed",
         .set = [&] { h.SetAStyle3D(Raised3d); },
         .repaint = true,
         .leftTop = 0x0000FF},
        {.step = "style again",
         .set = [&] { h.SetAStyle3D(Raised3d); },
         .repaint = false,
         .leftTop = 0x0000FF},
        {.step = "style out of range",
         .set = [&] { h.SetAStyle3D(T3DEffect(7)); },
         .repaint = true,
         .leftTop = 0x0000FF},
        {.step = "right-bottom same",
         .set = [&] { h.SetAShadeRightBottom(0x808080); },
         .repaint = false,
         .leftTop = 0x0000FF},
        {.step = "right-bottom changed",
         .set = [&] { h.SetAShadeRightBottom(0x112233); },
         .repaint = true,
         .leftTop = 0x0000FF},
        {.step = "h offset same",
         .set = [&] { h.SetAHShadeOffSet(5); },
         .repaint = false,
         .leftTop = 0x0000FF},
        {.step = "h offset changed",
         .set = [&] { h.SetAHShadeOffSet(-2); },
         .repaint = true,
         .leftTop = 0x0000FF},
        {.step = "v offset same",
         .set = [&] { h.SetAVShadeOffSet(-5); },
         .repaint = false,
         .leftTop = 0x0000FF},
        {.step = "v offset changed",
         .set = [&] { h.SetAVShadeOffSet(3); },
         .repaint = true,
         .leftTop = 0x0000FF},
    };
    for (const auto& s : steps) {
        // Clears the request of the previous step; without this, a setter that asks for nothing
        // would seem to have asked.
        ValidateRect(form->Handle(), nullptr);
        s.set();
        EXPECT_EQ(RepaintRequested(*form), s.repaint) << s.step;
        EXPECT_EQ(h.AShadeLeftTop(), s.leftTop) << s.step;
    }
    // The style outside the enumeration is kept as it was given, neither refused nor brought into
    // range.
    EXPECT_EQ(h.AStyle3D(), T3DEffect(7));
    EXPECT_EQ(h.AHShadeOffSet(), -2);
}

TEST(Mylabel3d, UnlockingANewControlOnlyRepaints) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    ValidateRect(form->Handle(), nullptr);
    h.SetAShadeLTSet(false);
    EXPECT_TRUE(RepaintRequested(*form));
    // Unlocking hands back a kept colour. On a label that was never locked, this must still be the
    // white it started with.
    EXPECT_EQ(h.AShadeLeftTop(), 0xFFFFFF);
}

TEST(Mylabel3d, SettersBeforeTheWindowExistsOnlyStore) {
    THostForm form; // never loaded: no window
    // Declared after the form it refers to, so it is destroyed first.
    TmyLabel3d label(form);
    label.SetAStyle3D(Shadowed3d);
    label.SetAShadeLTSet(true);
    label.SetAShadeLeftTop(0x123456);
    EXPECT_EQ(label.AStyle3D(), Shadowed3d);
    // The lock works without a window too: the getter reports white and not the colour set a line
    // earlier.
    EXPECT_EQ(label.AShadeLeftTop(), 0xFFFFFF);
}

// Writing a description reads property values back: design-time information, which only the
// test build has. The 32-bit tier runs these tests against the shipped build's code, without it.
TEST(Mylabel3d, DescriptionLeavesOutDeclaredDefaultsAndReadsBack) {
#ifndef VCL_DESIGN_INFO
    GTEST_SKIP() << fixture::kNoDesignInfo;
#else
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    // A style other than the starting one, so that the text has an AStyle3D line to find.
    h.SetAStyle3D(Raised3d);
    std::string text = vcl::WriteFormDescription(form->Describe());
    EXPECT_NE(text.find("Transparent = True"), std::string::npos) << text;
    EXPECT_NE(text.find("ParentColor = False"), std::string::npos) << text;
    // The flag is false here, yet it is written, because what counts is the declared default,
    // which is true, and not the value a new label starts with.
    EXPECT_NE(text.find("AShadeLTSet = False"), std::string::npos) << text;
    EXPECT_NE(text.find("AStyle3D = Raised3d"), std::string::npos) << text;
    // The line break and indentation before "Color =" are needed, since "ParentColor = False"
    // contains the same words and is expected in the text.
    for (const char* absent : {"AShadeRightBottom", "AShadeLeftTop", "AHShadeOffSet",
                               "AVShadeOffSet", "OnMouseOut", "\n    Color =", "AutoSize"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in\n" << text;
    THostForm same;
    same.LoadFromDescription(vcl::ParseFormDescription(text));
    EXPECT_EQ(vcl::WriteFormDescription(same.Describe()), text) << "read back unchanged";

    // Locked, the flag equals its declared default: it is not written, and reads back false.
    h.SetAShadeLTSet(true);
    h.SetAHShadeOffSet(9);
    text = vcl::WriteFormDescription(form->Describe());
    EXPECT_EQ(text.find("AShadeLTSet"), std::string::npos) << text;
    THostForm again;
    again.LoadFromDescription(vcl::ParseFormDescription(text));
    auto& copy = again.FindControl<TmyLabel3d>("H");
    EXPECT_FALSE(copy.AShadeLTSet());
    // 9 differs from the starting offset of 5, so it can only have come from the text.
    EXPECT_EQ(copy.AHShadeOffSet(), 9);
    EXPECT_EQ(copy.AStyle3D(), Raised3d);
    EXPECT_EQ(copy.Caption(), "Torvel 98");
#endif
}

namespace {

// Must differ from every colour the tests look for, or untouched background would be taken for
// ink.
constexpr COLORREF kBackground = RGB(0, 0, 160);
// The label's starting right-bottom shade, 0x808080.
constexpr COLORREF kGray = RGB(128, 128, 128);
// The label's starting left-top shade, 0xFFFFFF.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The form's controls painted onto a bitmap of the background colour, wider than a window may be
// on this screen, for long captions.
class Drawing : public fixture::PixelBuffer {
public:
    // All painting happens here, so a Drawing is a snapshot: after a setter, a new one has to be
    // made to see the change.
    explicit Drawing(vcl::TForm& form) : PixelBuffer(4000, 120) {
        RECT r{0, 0, Width(), Height()};
        vcl::UniqueBrush brush(CreateSolidBrush(kBackground));
        FillRect(Dc(), &r, brush.get());
        form.PaintTo(Dc(), r);
    }
    // The bounding box of the pixels of one colour; empty when there are none.
    RECT Box(COLORREF color) const { return BoxOf(color, Whole()); }
    // The right edge of a box lies one past its last pixel, so a box around even a single pixel at
    // x = 0 has right = 1, and 0 means that there is none.
    bool Has(COLORREF color) const { return Box(color).right > 0; }
    // PtInRect leaves out the right and bottom edges. An empty rectangle holds no point, so
    // passing one demands that the whole bitmap is background.
    bool OnlyBackgroundOutside(const RECT& r) const {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                POINT p{x, y};
                if (!PtInRect(&r, p) && Pixel(x, y) != kBackground) return false;
            }
        return true;
    }
};

} // namespace

// What a new heading shows before any setter: its face alone, on whatever lies behind it, sized
// to its caption with its left edge kept; asked for a shadow, it casts it up and to the right.
TEST(Mylabel3d, StartsAsItsFaceAloneOnWhatLiesBehind) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    EXPECT_EQ(h.Left(), 10) << "the left edge stays when the label sizes itself";
    EXPECT_EQ(h.Height(), vcl::ScreenTextHeight(h.Font()));
    // clWindowText names a system colour, which has to be resolved to the RGB value actually
    // painted before pixels can be compared with it.
    COLORREF face = vcl::ColorToRGB(vcl::clWindowText);
    Drawing d(*form);
    EXPECT_TRUE(d.Has(face));
    EXPECT_FALSE(d.Has(kGray));
    EXPECT_FALSE(d.Has(kWhite));
    // The corners lie inside the label but hold no ink, so a label that filled its own background
    // would show there.
    EXPECT_EQ(d.Pixel(h.Left(), h.Top()), kBackground) << "transparent";
    EXPECT_EQ(d.Pixel(h.BoundsRect().right - 1, h.BoundsRect().bottom - 1), kBackground);

    h.SetAStyle3D(Shadowed3d);
    Drawing shadowed(*form);
    RECT f = shadowed.Box(face), g = shadowed.Box(kGray);
    ASSERT_GT(g.right, 0) << "a shadow";
    // The vertical offset starts at -5, so the lowest shadow pixel is exactly five above the
    // lowest one of the face. To the right only "further" is asked for, because the control's edge
    // may cut the shadow short.
    EXPECT_EQ(g.bottom, f.bottom - 5) << "five pixels up";
    EXPECT_GT(g.right, f.right) << "and to the right";
}

TEST(Mylabel3d, RaisedAndSunkenShadesSitOnePixelOff) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    COLORREF face = vcl::ColorToRGB(vcl::clWindowText);
    // Both styles use the same two shades in opposite places: Raised3d puts grey below right and
    // white above left, Resit3d the reverse. The checks therefore pick the boxes by style and then
    // apply the same rules.
    for (T3DEffect style : {Raised3d, Resit3d}) {
        h.SetAStyle3D(style);
        Drawing d(*form);
        RECT f = d.Box(face), g = d.Box(kGray), w = d.Box(kWhite);
        COLORREF below = style == Raised3d ? kGray : kWhite;
        RECT b = style == Raised3d ? g : w, a = style == Raised3d ? w : g;
        // With a face that ends at 100, the lower shade ends at 101. The four checks together fix
        // the distance at one pixel in both directions.
        EXPECT_EQ(b.right, f.right + 1) << style;
        EXPECT_EQ(b.bottom, f.bottom + 1) << style;
        EXPECT_EQ(a.left, f.left - 1) << style;
        EXPECT_EQ(a.top, f.top - 1) << style;
        EXPECT_TRUE(d.Has(below));
        EXPECT_TRUE(d.OnlyBackgroundOutside(h.BoundsRect()));
    }
}

TEST(Mylabel3d, ShadowIsCutAtTheTopAndRightEdges) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    h.SetAStyle3D(Shadowed3d);
    Drawing d(*form);
    RECT g = d.Box(kGray), f = d.Box(vcl::ColorToRGB(vcl::clWindowText));
    EXPECT_FALSE(d.Has(kWhite));
    EXPECT_GT(g.right, f.right) << "shadow to the right of the face";
    EXPECT_EQ(g.right, h.BoundsRect().right) << "and cut at the control's edge";
    // Moved up by five pixels, the shadow would start above the label. That it begins exactly at
    // the top edge shows the clipping.
    EXPECT_EQ(g.top, h.Top()) << "cut at the top edge";
    EXPECT_TRUE(d.OnlyBackgroundOutside(h.BoundsRect()));
}

TEST(Mylabel3d, NormalDrawsTheFaceOnlyAndDisabledTurnsItGrey) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    // Taken before any setter has run, so this is also the style a new label starts in.
    Drawing normal(*form);
    EXPECT_TRUE(normal.Has(vcl::ColorToRGB(vcl::clWindowText)));
    EXPECT_FALSE(normal.Has(kGray));
    EXPECT_FALSE(normal.Has(kWhite));

    h.SetAStyle3D(Raised3d);
    h.SetEnabled(false);
    Drawing disabled(*form);
    EXPECT_FALSE(disabled.Has(vcl::ColorToRGB(vcl::clWindowText)));
    // Disabling changes only the colour of the face; both shades of the raised style are still
    // drawn.
    EXPECT_TRUE(disabled.Has(vcl::ColorToRGB(vcl::clGrayText)));
    EXPECT_TRUE(disabled.Has(kGray));
    EXPECT_TRUE(disabled.Has(kWhite));
}

TEST(Mylabel3d, EmptyCaptionDrawsNothingInAnyStyle) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    h.SetCaption("");
    // The width stays above zero, so the drawings below are of a label that has an area and still
    // leaves no ink.
    EXPECT_GT(h.Width(), 0) << "measured as a blank";
    for (T3DEffect style : {Normal3d, Resit3d, Raised3d, Shadowed3d}) {
        h.SetAStyle3D(style);
        EXPECT_TRUE(Drawing(*form).OnlyBackgroundOutside({0, 0, 0, 0})) << style;
    }
}

// A caption of 300 letters against one of a single letter: the first letter's ink starts and the
// last one's ends where they do alone, nothing cut at either end.
TEST(Mylabel3d, LongCaptionIsDrawnWhole) {
    struct Drawn {
        int width;
        RECT ink;
    };
    // The form is gone when this returns, so only the measured numbers are handed out. The label
    // sets no font of its own and sizes itself to the caption, starting at the left edge of the
    // bitmap.
    auto drawn = [](const std::string& caption) {
        auto form = Host("  object H: TmyLabel3d\n    Left = 0\n    Top = 0\n    Caption = '" +
                         caption + "'\n  end\n");
        int width = form->FindControl<TmyLabel3d>("H").Width();
        return Drawn{width, Drawing(*form).Box(vcl::ColorToRGB(vcl::clWindowText))};
    };
    Drawn one = drawn("W"), many = drawn(std::string(300, 'W'));
    // A label wider than the bitmap would lose its last letter to the bitmap's edge, and the
    // comparison below would blame the label.
    ASSERT_LT(many.width, 4000);
    // Without ink in the single-letter drawing, the comparisons would have nothing to measure
    // against.
    ASSERT_GT(one.ink.right, 0);
    EXPECT_EQ(many.ink.left, one.ink.left) << "the first W is drawn whole";
    // Compares the gap between the last ink and the label's right edge, and lets it differ by one
    // pixel.
    EXPECT_NEAR(many.width - many.ink.right, one.width - one.ink.right, 1)
        << "the last W is drawn whole";
}

TEST(Mylabel3d, AmpersandFollowsShowAccelChar) {
    auto form = Host(kHeading);
    auto& h = form->FindControl<TmyLabel3d>("H");
    // With prefixes on, "&&" shows as one ampersand and the "&" before B disappears, leaving three
    // characters. Taken literally there are five, hence the greater width.
    h.SetCaption("&&A&B");
    int withPrefix = h.Width(); // "&A" with B underlined
    h.SetShowAccelChar(false);
    int literal = h.Width(); // "&&A&B" as written
    EXPECT_GT(literal, withPrefix);
    // Prefix handling has to be on again for the next check, since a literal "&" would be measured
    // as a visible character.
    h.SetShowAccelChar(true);
    h.SetCaption("&");
    int lone = h.Width();
    h.SetCaption(" ");
    EXPECT_EQ(lone, h.Width()) << "a lone & measures as a blank";
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        // AutoSize is off so that the label is exactly 100 by 30 whatever the font; the edge cases
        // in the steps depend on it.
        form = Host(R"(  object H: TmyLabel3d
    Left = 10
    Top = 10
    AutoSize = False
    Width = 100
    Height = 30
    Caption = 'x'
    OnMouseOut = LeftIt
  end
  object Other: TLabel
    Left = 200
    Top = 10
  end
)");
        h = &form->FindControl<TmyLabel3d>("H");
        // Only x is recorded, which is enough to tell the moves of the tests apart.
        h->OnMouseMove = [this](vcl::TObject&, WPARAM, int x, int) { moves.push_back(x); };
    }
    // x and y relative to the heading.
    void Send(UINT message, int x, int y) {
        // Adds the heading's position of (10, 10), because the window expects its own client
        // coordinates: x = 101 is sent as 111.
        SendMessageA(form->Handle(), message, 0, MAKELPARAM(short(x + 10), short(y + 10)));
    }
    std::unique_ptr<THostForm> form;
    // Points into the form, which owns the label, and is valid only as long as the form is.
    TmyLabel3d* h;
    std::vector<int> moves;
};

TEST_F(Capture, FollowsThePointerInAndOut) {
    // A move inside takes the capture, and the first move outside gives it up and raises
    // OnMouseOut. The edges count as inside here, unlike in hit testing: x = 100 and y = 30 keep
    // the capture, x = 101 and y = -1 end it. Releasing the button and cancelling end it too, but
    // without an out event, and the next move inside takes it again.
    const struct {
        const char* step;
        UINT message;
        POINT at;
        bool captured;
        int outs;
    } steps[] = {
        {.step = "inside", .message = WM_MOUSEMOVE, .at = {50, 15}, .captured = true, .outs = 0},
        {.step = "X = Width",
         .message = WM_MOUSEMOVE,
         .at = {100, 15},
         .captured = true,
         .outs = 0},
        {.step = "Y = Height",
         .message = WM_MOUSEMOVE,
         .at = {50, 30},
         .captured = true,
         .outs = 0},
        {.step = "X = Width + 1",
         .message = WM_MOUSEMOVE,
         .at = {101, 15},
         .captured = false,
         .outs = 1},
        {.step = "back in", .message = WM_MOUSEMOVE, .at = {99, 29}, .captured = true, .outs = 1},
        {.step = "Y = -1", .message = WM_MOUSEMOVE, .at = {50, -1}, .captured = false, .outs = 2},
        {.step = "in again", .message = WM_MOUSEMOVE, .at = {0, 0}, .captured = true, .outs = 2},
        {.step = "press", .message = WM_LBUTTONDOWN, .at = {5, 5}, .captured = true, .outs = 2},
        {.step = "release", .message = WM_LBUTTONUP, .at = {5, 5}, .captured = false, .outs = 2},
        {.step = "move in after click",
         .message = WM_MOUSEMOVE,
         .at = {6, 6},
         .captured = true,
         .outs = 2},
        {.step = "cancel mode",
         .message = WM_CANCELMODE,
         .at = {0, 0},
         .captured = false,
         .outs = 2},
        {.step = "in after cancel",
         .message = WM_MOUSEMOVE,
         .at = {7, 7},
         .captured = true,
         .outs = 2},
    };
    for (const auto& s : steps) {
        // WM_CANCELMODE has no position, so it is sent with zeros and not through Send, which
        // would pack coordinates into it.
        if (s.message == WM_CANCELMODE)
            SendMessageA(form->Handle(), WM_CANCELMODE, 0, 0);
        else
            Send(s.message, s.at.x, s.at.y);
        EXPECT_EQ(h->MouseCapture(), s.captured) << s.step;
        EXPECT_EQ(form->outs, s.outs) << s.step;
    }
    // Every move reaches OnMouseMove, with the outside coordinates on the ones that left.
    EXPECT_EQ(moves, (std::vector<int>{50, 100, 50, 101, 99, 50, 0, 6, 7}));
}

TEST_F(Capture, EndsWithoutOutWhenAnotherControlTakesIt) {
    Send(WM_MOUSEMOVE, 50, 15);
    // Only one control can hold the capture, so the heading loses it here. The pointer has not
    // left it, and so no out event is due.
    form->FindControl<vcl::TLabel>("Other").SetMouseCapture(true);
    EXPECT_FALSE(h->MouseCapture());
    EXPECT_EQ(form->outs, 0);
}

TEST_F(Capture, DisabledControlNeverTakesIt) {
    h->SetEnabled(false);
    Send(WM_MOUSEMOVE, 50, 15);
    // The second move goes outside the label: had the first one taken the capture, this one would
    // raise an out event.
    Send(WM_MOUSEMOVE, 150, 15);
    EXPECT_FALSE(h->MouseCapture());
    EXPECT_EQ(form->outs, 0);
    EXPECT_TRUE(moves.empty());
}
