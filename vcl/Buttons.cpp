/*
 * Draws and runs a push button that has no window of its own, with an optional image beside its
 * caption. The mouse handlers keep two flags, one for a press in progress and one for the sunken
 * look, and painting reads the second. The image is a strip of equally wide pictures, kept whole
 * and divided only when it is measured or drawn. Painting measures the caption, picks a
 * whole-number image scale that fits, and then places both as one block.
 */
#include "Buttons.h"
#include "vcl/platform/SysUtils.h"

#include <oleacc.h>

#include <algorithm>

namespace vcl {

namespace {

// Serves both the reading and the writing of the Layout property, so the two agree on the names.
constexpr std::pair<const char*, TButtonLayout> kLayouts[] = {
    {"blGlyphLeft", TButtonLayout::GlyphLeft},
    {"blGlyphRight", TButtonLayout::GlyphRight},
    {"blGlyphTop", TButtonLayout::GlyphTop},
    {"blGlyphBottom", TButtonLayout::GlyphBottom},
};

} // namespace

TSpeedButton::TSpeedButton(TControlParent& parent) : TControl(parent) {
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetGlyph(const std::string& resourceName) {
    UniqueBitmap bitmap(static_cast<HBITMAP>(LoadImageA(
        GetModuleHandleA(nullptr), resourceName.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // Raised before any member changes, so a failed load leaves the previous image in place.
    if (!bitmap) throw EReadError(Format("Bitmap %s nicht gefunden", resourceName.c_str()));
    BITMAP info{};
    GetObjectA(bitmap.get(), sizeof info, &info);
    UniqueMemoryDC dc(CreateCompatibleDC(nullptr));
    SelectedObject selected(dc.get(), bitmap.get());
    // The bottom left pixel names the transparent colour: in an image 16 pixels high that is row
    // 15.
    transparentColor_ = GetPixel(dc.get(), 0, info.bmHeight - 1);
    glyphName_ = resourceName;
    glyphSize_ = {info.bmWidth, info.bmHeight};
    glyph_ = std::move(bitmap);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int count) {
    // GlyphSize divides by this count, so zero must not get through. The check relies on
    // InvalidPropertyValue not returning.
    if (count < 1 || count > 4) InvalidPropertyValue("NumGlyphs");
    numGlyphs_ = count;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
    layout_ = layout;
    Invalidate();
}

void TSpeedButton::SetDown(bool down) {
    Change(down_, down);
}

void TSpeedButton::WMLButtonDown(WPARAM keys, int x, int y) {
    TControl::WMLButtonDown(keys, x, y);
    dragging_ = true;
    SetDown(true);
}

void TSpeedButton::WMMouseMove(WPARAM keys, int x, int y) {
    // During a press the button rises when the pointer leaves it and sinks again when it comes
    // back. Without the flag, mere movement over the button would press it.
    if (dragging_) SetDown(Contains(x, y));
    TControl::WMMouseMove(keys, x, y);
}

void TSpeedButton::WMLButtonUp(WPARAM keys, int x, int y) {
    // Both flags are cleared before the base class handles the release, so whatever it sets off
    // finds the button up.
    dragging_ = false;
    SetDown(false);
    TControl::WMLButtonUp(keys, x, y);
}

void TSpeedButton::CMCancelMode() {
    // A cancelled press may get no button-up message; with the flag left set, later mouse moves
    // would still sink the button.
    dragging_ = false;
    SetDown(false);
    TControl::CMCancelMode();
}

void TSpeedButton::ScaleBy(int multiplier, int divisor) {
    TControl::ScaleBy(multiplier, divisor);
    // Worked out from the unscaled spacing, so a second call replaces the first result instead of
    // adding to it.
    scaledSpacing_ = MulDiv(spacing_, multiplier, divisor);
    // MulDiv rounds to the nearest whole number: 120/96 gives 1 and 144/96 gives 2. The lower
    // bound keeps the image from vanishing when the ratio is below one half.
    glyphScale_ = std::max(1, MulDiv(1, multiplier, divisor));
}

SIZE TSpeedButton::GlyphSize() const {
    // A strip 32 pixels wide with two pictures gives 16 for each. Without an image the size is
    // zero, so the layout sums in Paint need no special case.
    return glyph_ ? SIZE{glyphSize_.cx / numGlyphs_, glyphSize_.cy} : SIZE{0, 0};
}

// The scale's multiple, or a smaller one where the image would not fit beside the caption
// within the button's edges.
int TSpeedButton::GlyphScale(SIZE glyph, int gap, SIZE text) const {
    constexpr int kEdges = 2 * 2;
    bool vertical = layout_ == TButtonLayout::GlyphTop || layout_ == TButtonLayout::GlyphBottom;
    auto fits = [&](int scale) {
        SIZE g{glyph.cx * scale, glyph.cy * scale};
        SIZE block = vertical ? SIZE{std::max(g.cx, text.cx), g.cy + gap + text.cy}
                              : SIZE{g.cx + gap + text.cx, std::max(g.cy, text.cy)};
        return block.cx <= Width() - kEdges && block.cy <= Height() - kEdges;
    };
    int scale = glyphScale_;
    // In a button of 23 by 22 the limits are 19 and 18: a 16 by 16 image without caption fails at
    // scale 2 with 32 and is drawn at 1. Scale 1 is the floor even where it does not fit.
    while (scale > 1 && !fits(scale))
        --scale;
    return scale;
}

void TSpeedButton::DrawGlyph(HDC dc, int x, int y, int scale) const {
    SIZE size = GlyphSize();
    // The second picture is the disabled look; a strip with a single picture shows that one in
    // both states.
    int index = (!Enabled() && numGlyphs_ > 1) ? 1 : 0;
    UniqueMemoryDC source(CreateCompatibleDC(dc));
    SelectedObject selected(source.get(), glyph_.get());
    // Each pixel of the art becomes a square of whole pixels, no colour mixed: the transparent
    // colour stays exact.
    int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
    GdiTransparentBlt(dc, x, y, size.cx * scale, size.cy * scale, source.get(), index * size.cx, 0,
                      size.cx, size.cy, transparentColor_);
    SetStretchBltMode(dc, previousMode);
}

long TSpeedButton::AccessibleRole() const {
    return ROLE_SYSTEM_PUSHBUTTON;
}

void TSpeedButton::Paint(TCanvas& canvas) {
    HDC dc = canvas.Handle();
    RECT frame{0, 0, Width(), Height()};
    DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (down_ ? DFCS_PUSHED : 0));

    // The font must be set before the caption is measured, because the extent depends on the font
    // selected in the device context.
    canvas.SetFont(Font());
    canvas.SetBrushClear();
    const std::string& text = Caption();
    SIZE textSize{};
    if (!text.empty()) GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &textSize);
    int gap = (glyph_ && !text.empty()) ? scaledSpacing_ : 0;
    SIZE art = GlyphSize();
    int scale = GlyphScale(art, gap, textSize);
    SIZE glyph{art.cx * scale, art.cy * scale};

    // Image and caption are placed as one block, centred in the button.
    POINT glyphPos, textPos;
    bool vertical = layout_ == TButtonLayout::GlyphTop || layout_ == TButtonLayout::GlyphBottom;
    if (vertical) {
        int top = (Height() - (glyph.cy + gap + textSize.cy) + 1) / 2;
        glyphPos.x = (Width() - glyph.cx + 1) / 2;
        textPos.x = (Width() - textSize.cx + 1) / 2;
        bool glyphFirst = layout_ == TButtonLayout::GlyphTop;
        glyphPos.y = glyphFirst ? top : top + textSize.cy + gap;
        textPos.y = glyphFirst ? top + glyph.cy + gap : top;
    } else {
        // The added 1 rounds an odd remainder up. With width 75, image 16, gap 4 and text 30, left
        // is 26 / 2 = 13: GlyphLeft puts the image at 13 and the text at 33, GlyphRight the text
        // at 13 and the image at 47.
        int left = (Width() - (glyph.cx + gap + textSize.cx) + 1) / 2;
        glyphPos.y = (Height() - glyph.cy + 1) / 2;
        textPos.y = (Height() - textSize.cy + 1) / 2;
        bool glyphFirst = layout_ == TButtonLayout::GlyphLeft;
        glyphPos.x = glyphFirst ? left : left + textSize.cx + gap;
        textPos.x = glyphFirst ? left + glyph.cx + gap : left;
    }
    // Image and caption move together by one pixel, so the block keeps its shape while pressed.
    int shift = down_ ? 1 : 0;
    if (glyph_) DrawGlyph(dc, glyphPos.x + shift, glyphPos.y + shift, scale);
    if (!Enabled()) canvas.SetFontColor(clGrayText);
    TextOutA(dc, textPos.x + shift, textPos.y + shift, text.c_str(), int(text.size()));
}

// Glyph and NumGlyphs may be set in either order, since the picture width is worked out at each
// use.
void TSpeedButton::DefineProperties(PropertyTable& t) {
    TControl::DefineProperties(t);
    t.Add(
        "Glyph", [this](const PropertyValue& v) { SetGlyph(AsString(v, "Glyph")); },
        [this] { return PropertyValue(glyphName_); }, [] { return PropertyValue(""); });
    t.Add(
        "Layout", [this](const PropertyValue& v) { SetLayout(ReadEnum(kLayouts, v, "Layout")); },
        [this] { return EnumValue(kLayouts, layout_); },
        [] { return EnumValue(kLayouts, TButtonLayout::GlyphLeft); });
    t.Add(
        "NumGlyphs",
        [this](const PropertyValue& v) { SetNumGlyphs(int(AsInteger(v, "NumGlyphs"))); },
        [this] { return PropertyValue(numGlyphs_); }, [] { return PropertyValue(1); });
}

} // namespace vcl
