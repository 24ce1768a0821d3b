// Forms read from descriptions: the confirmation window as designed, scaling, hit testing and
// the mouse capture of windowless controls.
#include "uninstall/Uninstall.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Loads forms from description texts and checks the real windows and the controls on them.
// LoadTestForm parses a text and hands it to a TTestForm, which resolves the event name "Clicked"
// to a handler that counts clicks. The ControlsForm fixture sends mouse messages straight to the
// form's window, so the form's own routing decides which windowless control receives them. One
// test builds the uninstall window instead and looks at its controls.
class TTestForm : public vcl::TForm {
public:
    TTestForm() : TForm("TTestForm") {}
    // Loading asks here for the handler that a description names. The handler captures this form,
    // so the binding must not outlive it. Other names go to the base class, and loading a form
    // that names "Missing" ends in a read error.
    vcl::TEventBinding FindMethod(const std::string& name) override {
        if (name == "Clicked") return {name, [this](vcl::TObject&) { ++clicks; }};
        return TForm::FindMethod(name);
    }
    int clicks = 0;
};

// The root object in the text must be of class TTestForm; another class makes the load throw
// EReadError.
std::unique_ptr<TTestForm> LoadTestForm(const std::string& text) {
    auto form = std::make_unique<TTestForm>();
    form->LoadFromDescription(vcl::ParseFormDescription(text));
    return form;
}

} // namespace

// How the window looks and reads is checked where the user meets it: its size, caption and place,
// the lamps, the heading and the question on the screen (e2e WindowTest), each control's text and
// role (e2e AccessibilityTest, AccessibleTest). Here what the code relies on and the user cannot
// see: the controls by name in paint order, and the windows that only the removal makes.
TEST(UninstallWindow, IsBuiltFromItsDescription) {
    TUninstallF form;
    EXPECT_TRUE(GetClassLongPtrA(form.Handle(), GCLP_HICON)) << "MAINICON in the title bar";
    std::vector<std::string> names;
    for (const auto& control : form.Controls())
        names.push_back(control->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"myLabel3d1", "Label1", "Label2", "BJA", "BNein",
                                               "FileListBox1", "PB1"}));
    // Sized to the caption: one line of its font, wider than the short second line.
    EXPECT_EQ(form.Label1->Height(), vcl::ScreenTextHeight(form.Label1->Font()));
    EXPECT_GT(form.Label1->Width(), form.Label2->Width());
    EXPECT_FALSE(form.FileListBox1->Visible());
    EXPECT_FALSE(form.FileListBox1->HandleAllocated());
    EXPECT_FALSE(form.PB1->Visible());
    EXPECT_FALSE(form.PB1->HandleAllocated());
}

TEST(Form, ScalesWhenTheScreenTextHeightDiffersFromTheDesign) {
    // Measured at run time, since the height depends on the fonts and resolution of the machine
    // running the test.
    int screenHeight = vcl::ScreenTextHeight(vcl::TFont());
    auto form = LoadTestForm(R"(object F: TTestForm
  ClientWidth = 100
  ClientHeight = 50
  TextHeight = 10
  object L: TLabel
    Left = 20
    Top = 30
    AutoSize = False
    Width = 40
    Height = 10
    Font.Height = -20
    ParentFont = False
  end
end)");
    // The description was designed for a text height of 10. On a screen that measures 13, a width
    // of 100 becomes 130 and a top of 30 becomes 39. MulDiv rounds to the nearest integer, so the
    // expected values must be computed with it too and not with a truncating division.
    auto scaled = [&](int v) { return MulDiv(v, screenHeight, 10); };
    EXPECT_EQ(form->ClientWidth(), scaled(100));
    EXPECT_EQ(form->ClientHeight(), scaled(50));
    auto& label = form->FindControl<vcl::TLabel>("L");
    EXPECT_EQ(label.Left(), scaled(20));
    EXPECT_EQ(label.Top(), scaled(30));
    EXPECT_EQ(label.Width(), scaled(40));
    // The font height keeps its negative sign: -20 becomes -26 on a screen that measures 13.
    EXPECT_EQ(label.Font().Height(), scaled(-20));
    RECT client;
    // Asks the window itself, because the form's own ClientWidth could be right while the window
    // kept its old size.
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, scaled(100));
}

TEST(Form, ScaledAfterItsWindowExistsResizesItAndRefontsItsChildWindows) {
    auto form = LoadTestForm(R"(object F: TTestForm
  ClientWidth = 100
  ClientHeight = 50
  object List: TFileListBox
    Left = 10
    Top = 10
    Width = 40
    Height = 20
    Font.Height = -11
    ParentFont = False
  end
end)");
    auto& list = form->FindControl<vcl::TFileListBox>("List");
    // The list's window has to exist before ScaleBy, or the test would only see a window created
    // with the new size and font.
    HWND listWindow = list.Handle();
    LRESULT itemHeight = SendMessageA(listWindow, LB_GETITEMHEIGHT, 0, 0);
    // Multiplier and divisor: everything doubles, so the client area goes from 100 by 50 to 200 by
    // 100.
    form->ScaleBy(2, 1);
    RECT client, bounds;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    GetWindowRect(listWindow, &bounds);
    // GetWindowRect gives screen coordinates, so only the difference is compared: the width of 40
    // has become 80.
    EXPECT_EQ(bounds.right - bounds.left, 80);
    // The window works with the control's new font, not with the one deleted by the change
    // (whose handle value GDI may already have given to the new one).
    EXPECT_GT(SendMessageA(listWindow, LB_GETITEMHEIGHT, 0, 0), itemHeight);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(listWindow, WM_GETFONT, 0, 0)),
              list.Font().Handle());
}

TEST(Form, RefusesADescriptionItCannotUse) {
    // Each text is well formed and fails only when it is applied: wrong form class, unknown
    // property, unknown control class, value of the wrong type, unknown enumeration name, missing
    // method, missing bitmap.
    const std::pair<const char*, const char*> cases[] = {
        {"object F: TOther\nend", "Beschreibung für TOther statt TTestForm"},
        {"object F: TTestForm\n  Colour = 1\nend", "Eigenschaft F.Colour existiert nicht"},
        {"object F: TTestForm\n  object X: TMissing\n  end\nend", "Klasse TMissing nicht gefunden"},
        {"object F: TTestForm\n  Caption = 5\nend", "Ungültiger Eigenschaftswert für Caption"},
        {"object F: TTestForm\n  BorderStyle = bsRound\nend",
         "Ungültiger Eigenschaftswert für BorderStyle"},
        {"object F: TTestForm\n  object B: TSpeedButton\n    OnClick = Missing\n  end\nend",
         "Methode Missing nicht gefunden"},
        {"object F: TTestForm\n  object B: TSpeedButton\n    Glyph = 'NOSUCHBITMAP'\n  end\nend",
         "Bitmap NOSUCHBITMAP nicht gefunden"},
    };
    for (const auto& [text, message] : cases) {
        // A new form for each case, so that nothing left by a load that broke off halfway reaches
        // the next one.
        TTestForm form;
        try {
            form.LoadFromDescription(vcl::ParseFormDescription(text));
            ADD_FAILURE() << "no error for " << text;
        } catch (const vcl::EReadError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// A covers 10 to 30 and B covers 20 to 40 in both directions, so they overlap in the square from
// 20 to 30. The tests rely on these numbers.
class ControlsForm : public ::testing::Test {
protected:
    void SetUp() override {
        form = LoadTestForm(R"(object F: TTestForm
  ClientWidth = 200
  ClientHeight = 100
  object A: TSpeedButton
    Left = 10
    Top = 10
    Width = 20
    Height = 20
    OnClick = Clicked
  end
  object B: TLabel
    Left = 20
    Top = 20
    AutoSize = False
    Width = 20
    Height = 20
  end
  object Hidden: TLabel
    Left = 100
    Top = 10
    AutoSize = False
    Visible = False
  end
  object Disabled: TLabel
    Left = 100
    Top = 50
    AutoSize = False
    Enabled = False
  end
end)");
    }
    // SendMessage returns only after the form has handled the message, so its effects can be
    // checked at once. The left button is reported as held for moves and presses, but not for its
    // own release.
    void Send(UINT message, int x, int y) {
        SendMessageA(form->Handle(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                     MAKELPARAM(x, y));
    }
    vcl::TControl* At(int x, int y) { return form->ControlAtPos({x, y}); }
    std::unique_ptr<TTestForm> form;
};

TEST_F(ControlsForm, HitsOnlyVisibleEnabledControlsTheLastOneWinning) {
    auto& a = form->FindControl<vcl::TControl>("A");
    auto& b = form->FindControl<vcl::TControl>("B");
    // Left and top edges belong to a control, right and bottom edges do not: x = 29 still hits A,
    // x = 30 no longer does. At (25, 25) both A and B match and the later one, B, is returned.
    const struct {
        int x, y;
        vcl::TControl* expected;
    } cases[] = {
        {10, 10, &a},      {29, 15, &a},       {30, 15, nullptr},  {15, 30, nullptr},
        {9, 10, nullptr},  {25, 25, &b},       {39, 39, &b},       {40, 39, nullptr},
        {39, 40, nullptr}, {110, 15, nullptr}, {110, 55, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(At(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(ControlsForm, CaptureHolderGetsEveryMouseMessageInItsOwnCoordinates) {
    auto& a = form->FindControl<vcl::TControl>("A");
    auto& b = form->FindControl<vcl::TControl>("B");
    std::vector<POINT> moves;
    a.OnMouseMove = [&](vcl::TObject&, WPARAM, int x, int y) { moves.push_back({x, y}); };
    b.OnMouseMove = [&](vcl::TObject&, WPARAM, int, int) { ADD_FAILURE() << "B got a move"; };

    Send(WM_LBUTTONDOWN, 12, 12);
    EXPECT_EQ(vcl::GetCaptureControl(), &a);
    EXPECT_TRUE(static_cast<vcl::TSpeedButton&>(a).Down());
    Send(WM_MOUSEMOVE, 35, 35); // over B, but A holds the capture
    // The button comes up while the pointer is off it, although it still holds the capture.
    EXPECT_FALSE(static_cast<vcl::TSpeedButton&>(a).Down());
    Send(WM_MOUSEMOVE, 5, 150); // outside the window
    ASSERT_EQ(moves.size(), 2u);
    // Positions are relative to A, whose corner is at (10, 10): 35 becomes 25, 5 becomes -5 and
    // 150 becomes 140.
    EXPECT_EQ(moves[0].x, 25);
    EXPECT_EQ(moves[1].x, -5);
    EXPECT_EQ(moves[1].y, 140);
    Send(WM_LBUTTONUP, 5, 150);
    EXPECT_EQ(vcl::GetCaptureControl(), nullptr);
    EXPECT_EQ(form->clicks, 0) << "released outside";

    Send(WM_LBUTTONDOWN, 12, 12);
    // (29, 29) lies under B, yet the release clicks A: the holder's own bounds decide, not the hit
    // test.
    Send(WM_LBUTTONUP, 29, 29);
    EXPECT_EQ(form->clicks, 1);
}

TEST_F(ControlsForm, CancelModeAndAnotherHolderEndTheCapture) {
    auto& a = form->FindControl<vcl::TControl>("A");
    auto& b = form->FindControl<vcl::TControl>("B");
    Send(WM_LBUTTONDOWN, 12, 12);
    SendMessageA(form->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_EQ(vcl::GetCaptureControl(), nullptr);
    EXPECT_FALSE(static_cast<vcl::TSpeedButton&>(a).Down());
    // The release that follows a cancelled press finds no holder and must not be counted as a
    // click.
    Send(WM_LBUTTONUP, 12, 12);
    EXPECT_EQ(form->clicks, 0) << "a cancelled press does not click";

    a.SetMouseCapture(true);
    b.SetMouseCapture(true);
    EXPECT_FALSE(a.MouseCapture());
    EXPECT_TRUE(b.MouseCapture());
    // Windows knows only the form's window as the holder; which control has the capture is
    // recorded on the program's side. Giving it up must therefore clear both.
    EXPECT_EQ(GetCapture(), form->Handle());
    b.SetMouseCapture(false);
    EXPECT_EQ(GetCapture(), nullptr);
}
