// TmyLabel3d: a label that draws its caption raised, sunken or with a drop shadow, and reports
// when the mouse pointer has left it.
#pragma once

#include "vcl/StdCtrls.h"

#include <cstdint>

enum T3DEffect : std::uint8_t { Normal3d = 0, Resit3d = 1, Raised3d = 2, Shadowed3d = 3 };

class TmyLabel3d : public vcl::TLabel {
public:
    explicit TmyLabel3d(vcl::TControlParent& owner);
    ~TmyLabel3d() override = default;
    static constexpr vcl::TControlClass kClass{"TmyLabel3d", &vcl::TLabel::kClass};
    const vcl::TControlClass& Class() const override { return kClass; }
    // Lets form descriptions create the control.
    static void Register();

    T3DEffect AStyle3D() const { return FStyle3D; }
    // Not range-checked: a style above Shadowed3d draws like Normal3d.
    void SetAStyle3D(T3DEffect value);
    vcl::TColor AShadeRightBottom() const { return FShadeRightBottom; }
    void SetAShadeRightBottom(vcl::TColor value);
    vcl::TColor AShadeLeftTop() const { return FShadeLeftTop; }
    // Dropped while AShadeLTSet is true.
    void SetAShadeLeftTop(vcl::TColor value);
    int AHShadeOffSet() const { return FHShadeOffSet; }
    void SetAHShadeOffSet(int value);
    int AVShadeOffSet() const { return FVShadeOffSet; }
    void SetAVShadeOffSet(int value);
    bool AShadeLTSet() const { return FShadeLTSet; }
    // True holds AShadeLeftTop at white and keeps the colour it had; false gives it back. Always
    // requests a repaint.
    void SetAShadeLTSet(bool value);

    void Paint(vcl::TCanvas& canvas) override;
    // Draws the caption into rect: shade copies first, then the face, each clipped to its rect.
    void DrawCaption(vcl::TCanvas& canvas, RECT rect, UINT flags);
    void WMMouseMove(WPARAM keys, int x, int y) override;
    void DefineProperties(vcl::PropertyTable& table) override;

    // Fired when a mouse move finds the pointer outside the control.
    vcl::TEventBinding& OnMouseOut() { return FOnMouseOut; }

private:
    void DrawPass(vcl::TCanvas& canvas, const std::string& text, RECT rect, int dx, int dy,
                  vcl::TColor color, UINT flags);

    vcl::TEventBinding FOnMouseOut;
    T3DEffect FStyle3D = Normal3d;
    vcl::TColor FShadeRightBottom;
    vcl::TColor FShadeLeftTop;
    vcl::TColor FSavedLeftTop;
    int FHShadeOffSet;
    int FVShadeOffSet;
    bool FShadeLTSet = false;
};
