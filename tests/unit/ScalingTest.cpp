// The confirmation window taken to monitors of other resolutions: laid out again from its design
// each time, child windows and fonts included.
#include "uninstall/Uninstall.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// WM_DPICHANGED as Windows sends it, with a rectangle of the size the window asks for.
void MoveToDpi(HWND wnd, int dpi) {
    SIZE size{};
    ASSERT_TRUE(SendMessageA(wnd, WM_GETDPISCALEDSIZE, WPARAM(dpi), LPARAM(&size)));
    RECT frame;
    GetWindowRect(wnd, &frame);
    RECT suggested{frame.left, frame.top, frame.left + size.cx, frame.top + size.cy};
    SendMessageA(wnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(&suggested));
}

using Edges = std::array<LONG, 4>;

Edges EdgesOf(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// A child window's rectangle in its parent's client coordinates.
Edges ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return EdgesOf(r);
}

struct Geometry {
    Edges client;
    std::vector<Edges> bounds;
    std::vector<int> fontHeights;
    std::vector<Edges> childWindows;
    bool operator==(const Geometry&) const = default;
};

Geometry GeometryOf(TUninstallF& form) {
    Geometry g;
    RECT client;
    GetClientRect(form.Handle(), &client);
    g.client = EdgesOf(client);
    for (const auto& control : form.Controls()) {
        g.bounds.push_back(EdgesOf(control->BoundsRect()));
        g.fontHeights.push_back(control->Font().Height());
    }
    for (vcl::TWinControl* child : {static_cast<vcl::TWinControl*>(form.FileListBox1),
                                    static_cast<vcl::TWinControl*>(form.PB1)})
        g.childWindows.push_back(ChildRect(child->Handle()));
    return g;
}

// The window with its two child windows made: the progress bar shown, the file list hidden.
class MovedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        form.PB1->SetVisible(true);
        form.FileListBox1->Handle();
    }
    TUninstallF form;
};

} // namespace

TEST_F(MovedWindow, ChildWindowsFollowWithTheirFonts) {
    MoveToDpi(form.Handle(), 192);
    EXPECT_EQ(form.Dpi(), 192);
    vcl::TFont formFont = form.Font();
    ASSERT_EQ(formFont.Height(), MulDiv(-11, 192, 96));
    int textHeight = vcl::ScreenTextHeight(formFont);
    auto scaled = [&](int designed) { return MulDiv(designed, textHeight, 13); };

    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, scaled(561));
    EXPECT_EQ(client.bottom, scaled(196));
    EXPECT_EQ(ChildRect(form.PB1->Handle()),
              (Edges{scaled(40), scaled(134), scaled(40) + scaled(203), scaled(134) + scaled(43)}));
    EXPECT_EQ(ChildRect(form.FileListBox1->Handle()),
              (Edges{scaled(64), scaled(152), scaled(64) + scaled(145), scaled(152) + scaled(97)}));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(form.FileListBox1->Handle(), WM_GETFONT, 0, 0)),
              form.FileListBox1->Font().Handle());
    EXPECT_EQ(form.Label1->Font().Height(), scaled(-16));
    EXPECT_EQ(form.myLabel3d1->Font().Height(), scaled(-27));
    EXPECT_EQ(form.BJA->Font().Height(), scaled(-11));
}

TEST_F(MovedWindow, ReturnsExactlyToItsLayoutAfterManyMoves) {
    Geometry first = GeometryOf(form);
    for (int round = 0; round < 3; ++round)
        for (int dpi : {144, 192, 120, 96})
            MoveToDpi(form.Handle(), dpi);
    EXPECT_TRUE(GeometryOf(form) == first);
}
