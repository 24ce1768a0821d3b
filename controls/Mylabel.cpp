/*
 * Draws a label whose caption can look raised, sunken or shadowed, by writing the same text
 * several times in different colours and places. The property setters only store state; Paint
 * reads it and hands over to DrawCaption, which picks colours and offsets from the style and calls
 * DrawPass once for each copy. Mouse moves take a separate path, which uses mouse capture to
 * notice the pointer leaving. DefineProperties connects the setters and fields to named
 * properties, so a value loaded by name obeys the same rules as one set in code.
 */
#include "Mylabel.h"

#include "vcl/Classes.h"

#include <memory>
#include <vector>

namespace {

// Both directions of the AStyle3D property use this table, so a name read from a form description
// and the name written back agree.
constexpr std::pair<const char*, T3DEffect> kStyles[] = {
    {"Normal3d", Normal3d},
    {"Resit3d", Resit3d},
    {"Raised3d", Raised3d},
    {"Shadowed3d", Shadowed3d},
};

} // namespace

TmyLabel3d::TmyLabel3d(vcl::TControlParent& owner)
    : TLabel(owner), FShadeRightBottom(0x808080), FShadeLeftTop(0xFFFFFF), FSavedLeftTop(0xFFFFFF),
      FHShadeOffSet(5), FVShadeOffSet(-5) {
    SetTransparent(true);
    SetParentColor(false);
}

// WinMain runs this before it creates the form, whose description may name this class.
void TmyLabel3d::Register() {
    vcl::RegisterControlClass<TmyLabel3d>();
}

void TmyLabel3d::SetAStyle3D(T3DEffect value) {
    Change(FStyle3D, value);
}

void TmyLabel3d::SetAShadeRightBottom(vcl::TColor value) {
    Change(FShadeRightBottom, value);
}

void TmyLabel3d::SetAShadeLeftTop(vcl::TColor value) {
    // Dropped while the upper-left shade is locked at white.
    if (!FShadeLTSet) Change(FShadeLeftTop, value);
}

void TmyLabel3d::SetAHShadeOffSet(int value) {
    Change(FHShadeOffSet, value);
}

void TmyLabel3d::SetAVShadeOffSet(int value) {
    Change(FVShadeOffSet, value);
}

void TmyLabel3d::SetAShadeLTSet(bool value) {
    // The guard protects the saved colour. With a shade of 0x0000FF, true saves 0x0000FF and sets
    // white; a second true must not save that white over it, or false could no longer bring
    // 0x0000FF back.
    if (value != FShadeLTSet) {
        FShadeLTSet = value;
        if (value) {
            FSavedLeftTop = FShadeLeftTop;
            FShadeLeftTop = 0xFFFFFF;
        } else {
            FShadeLeftTop = FSavedLeftTop;
        }
    }
    Invalidate();
}

void TmyLabel3d::Paint(vcl::TCanvas& canvas) {
    RECT rect{0, 0, Width(), Height()};
    if (!Transparent()) canvas.FillRect(rect, Color());
    // Every pass without a background box, so later passes do not wipe earlier ones.
    canvas.SetBrushClear();
    DrawCaption(canvas, rect, AlignmentFlag() | DT_EXPANDTABS | DT_WORDBREAK);
}

// rect is a copy, so the offset of one pass does not add to the next. The text is cut at the moved
// rectangle, not at the original one.
void TmyLabel3d::DrawPass(vcl::TCanvas& canvas, const std::string& text, RECT rect, int dx, int dy,
                          vcl::TColor color, UINT flags) {
    OffsetRect(&rect, dx, dy);
    canvas.SetFontColor(color);
    DrawTextA(canvas.Handle(), text.c_str(), int(text.size()), &rect, flags);
}

void TmyLabel3d::DrawCaption(vcl::TCanvas& canvas, RECT rect, UINT flags) {
    const std::string buffer = Caption();
    // Without this flag DrawTextA takes "&" as the mark of an underlined letter and does not draw
    // it.
    if (!ShowAccelChar()) flags |= DT_NOPREFIX;
    canvas.SetFont(Font());
    // Raised3d puts the right-bottom shade at (1, 1) and the left-top shade at (-1, -1); Resit3d
    // swaps the two colours and keeps the places. Shadowed3d uses only the first colour, by
    // default 5 pixels right and 5 up.
    vcl::TColor first = FStyle3D == Resit3d ? FShadeLeftTop : FShadeRightBottom;
    vcl::TColor second = FStyle3D == Resit3d ? FShadeRightBottom : FShadeLeftTop;
    switch (FStyle3D) {
    case Resit3d:
    case Raised3d:
        DrawPass(canvas, buffer, rect, 1, 1, first, flags);
        DrawPass(canvas, buffer, rect, -1, -1, second, flags);
        break;
    case Shadowed3d:
        DrawPass(canvas, buffer, rect, FHShadeOffSet, FVShadeOffSet, first, flags);
        break;
    default:
        break;
    }
    // The face comes last so that it covers the shades where they overlap. A disabled label greys
    // only the face; its shades keep their colours.
    DrawPass(canvas, buffer, rect, 0, 0, Enabled() ? Font().Color() : vcl::clGrayText, flags);
}

void TmyLabel3d::WMMouseMove(WPARAM keys, int x, int y) {
    // Capture keeps the moves coming after the pointer has left the label; without it the test
    // below would not see a position outside.
    if (!MouseCapture()) SetMouseCapture(true);
    // The far edges still count as inside: with a width of 100, x = 100 keeps the capture, while
    // 101 or -1 releases it and fires the event.
    if (MouseCapture() && (x < 0 || y < 0 || x > Width() || y > Height())) {
        SetMouseCapture(false);
        if (FOnMouseOut) FOnMouseOut.handler(*this);
    }
    TLabel::WMMouseMove(keys, x, y);
}

void TmyLabel3d::DefineProperties(vcl::PropertyTable& t) {
    using vcl::PropertyValue;
    TLabel::DefineProperties(t);
    t.Add(
        "AStyle3D",
        [this](const PropertyValue& v) { SetAStyle3D(vcl::ReadEnum(kStyles, v, "AStyle3D")); },
        [this] { return vcl::EnumValue(kStyles, FStyle3D); },
        [] { return vcl::EnumValue(kStyles, Normal3d); });
    t.Add(
        "AShadeRightBottom",
        [this](const PropertyValue& v) {
            SetAShadeRightBottom(vcl::ReadColor(v, "AShadeRightBottom"));
        },
        [this] { return vcl::ColorValue(FShadeRightBottom); },
        [] { return vcl::ColorValue(0x808080); });
    t.Add(
        "AShadeLeftTop",
        [this](const PropertyValue& v) { SetAShadeLeftTop(vcl::ReadColor(v, "AShadeLeftTop")); },
        [this] { return vcl::ColorValue(FShadeLeftTop); },
        [] { return vcl::ColorValue(0xFFFFFF); });
    t.Add(
        "AHShadeOffSet",
        [this](const PropertyValue& v) {
            SetAHShadeOffSet(int(vcl::AsInteger(v, "AHShadeOffSet")));
        },
        [this] { return PropertyValue(FHShadeOffSet); }, [] { return PropertyValue(5); });
    t.Add(
        "AVShadeOffSet",
        [this](const PropertyValue& v) {
            SetAVShadeOffSet(int(vcl::AsInteger(v, "AVShadeOffSet")));
        },
        [this] { return PropertyValue(FVShadeOffSet); }, [] { return PropertyValue(-5); });
    // The order of loading matters: an AShadeLeftTop set before this becomes true is saved and can
    // return, one set afterwards is dropped by its setter.
    t.Add(
        "AShadeLTSet",
        [this](const PropertyValue& v) { SetAShadeLTSet(vcl::AsBoolean(v, "AShadeLTSet")); },
        [this] { return vcl::BooleanValue(FShadeLTSet); }, [] { return vcl::BooleanValue(true); });
    t.Add(
        "OnMouseOut",
        [this](const PropertyValue& v) {
            FOnMouseOut = Parent().FindMethod(vcl::AsIdent(v, "OnMouseOut"));
        },
        [this] { return vcl::EventValue(FOnMouseOut); }, [] { return vcl::EventValue({}); });
}
