/*
 * Draws a caption with DrawTextA and, while AutoSize is on, takes the control's size from a
 * measuring run of the same function. Setters that affect the text's extent, and the caption and
 * font hooks, go through AdjustBounds; the others leave the size alone. DefineProperties writes
 * through the same setters, so values from a description have the same effects. While the control
 * is loading nothing is measured, and Loaded calls AdjustBounds afterwards.
 */
#include "StdCtrls.h"

#include <oleacc.h>

namespace vcl {

namespace {

constexpr std::pair<const char*, TAlignment> kAlignments[] = {
    {"taLeftJustify", TAlignment::LeftJustify},
    {"taRightJustify", TAlignment::RightJustify},
    {"taCenter", TAlignment::Center},
};

} // namespace

TLabel::TLabel(TControlParent& parent) : TControl(parent) {
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetAlignment(TAlignment alignment) {
    // Alignment moves the text within the bounds but not its extent, so nothing is measured again.
    Change(alignment_, alignment);
}

void TLabel::SetAutoSize(bool autoSize) {
    if (autoSize == autoSize_) return;
    autoSize_ = autoSize;
    // Switching on fits the control at once; switching off makes this call return early and keeps
    // the present size.
    AdjustBounds();
}

void TLabel::SetShowAccelChar(bool show) {
    if (Change(showAccelChar_, show)) AdjustBounds();
}

void TLabel::SetTransparent(bool transparent) {
    Change(transparent_, transparent);
}

void TLabel::SetWordWrap(bool wordWrap) {
    if (Change(wordWrap_, wordWrap)) AdjustBounds();
}

UINT TLabel::AlignmentFlag() const {
    switch (alignment_) {
    case TAlignment::RightJustify:
        return DT_RIGHT;
    case TAlignment::Center:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

void TLabel::CaptionChanged() {
    AdjustBounds();
    // Asked for separately because a new caption can measure the same as the old one and still has
    // to be drawn.
    Invalidate();
}

void TLabel::FontChangedHook() {
    AdjustBounds();
    Invalidate();
}

void TLabel::AdjustBounds() {
    // During loading, the font, width and flags may not all be set yet, so a measurement could be
    // wrong.
    if (!autoSize_ || Loading()) return;
    // An empty caption, or a lone "&" that only marks an accelerator, measures as a blank.
    std::string text = Caption();
    if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
    WindowDC screen(nullptr);
    // The extent depends on the font selected. Declared after the device context, this object is
    // destroyed before it.
    SelectedObject font(screen.get(), Font().Handle());
    // The present width is the limit at which DT_WORDBREAK wraps. DT_CALCRECT draws nothing and
    // writes the measured extent back into r.
    RECT r{0, 0, Width(), 0};
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) |
                 (showAccelChar_ ? 0 : DT_NOPREFIX);
    DrawTextA(screen.get(), text.c_str(), int(text.size()), &r, flags);
    // Right-aligned text keeps its right edge: at left 100 and width 65, text 40 wide moves the
    // left to 125, and the edge stays at 165. The other alignments keep the left edge.
    int left = alignment_ == TAlignment::RightJustify ? Left() + Width() - r.right : Left();
    SetBounds(left, Top(), r.right, r.bottom);
}

std::string TLabel::AccessibleName() const {
    if (!showAccelChar_) return Caption();
    std::string name;
    const std::string& caption = Caption();
    // A final "&" marks nothing and is drawn as it is.
    for (size_t i = 0; i < caption.size(); ++i) {
        // The character after a mark is taken without a look at it, so "&&" yields one "&":
        // "&Open" becomes "Open" and "A && B" becomes "A & B".
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        name += caption[i];
    }
    return name;
}

long TLabel::AccessibleRole() const {
    return ROLE_SYSTEM_STATICTEXT;
}

void TLabel::Paint(TCanvas& canvas) {
    RECT r{0, 0, Width(), Height()};
    if (!transparent_) canvas.FillRect(r, Color());
    canvas.SetBrushClear();
    canvas.SetFont(Font());
    // Tab, wrapping and prefix flags have to match those in AdjustBounds, or the text would be
    // laid out differently from how it was measured.
    UINT flags = AlignmentFlag() | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0) |
                 (showAccelChar_ ? 0 : DT_NOPREFIX);
    const std::string& text = Caption();
    if (!Enabled()) {
        // The usual engraved look of disabled text.
        OffsetRect(&r, 1, 1);
        canvas.SetFontColor(SystemColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(canvas.Handle(), text.c_str(), int(text.size()), &r, flags);
        OffsetRect(&r, -1, -1);
        canvas.SetFontColor(SystemColor(COLOR_BTNSHADOW));
    }
    // For disabled text this is the second pass, drawn over the highlight copy one pixel up and to
    // the left of it.
    DrawTextA(canvas.Handle(), text.c_str(), int(text.size()), &r, flags);
}

void TLabel::DefineProperties(PropertyTable& t) {
    TControl::DefineProperties(t);
    // Each entry gives a writer, a reader and a default. The defaults repeat the member
    // initialisers in the class and have to change together with them.
    t.Add(
        "Alignment",
        [this](const PropertyValue& v) { SetAlignment(ReadEnum(kAlignments, v, "Alignment")); },
        [this] { return EnumValue(kAlignments, alignment_); },
        [] { return EnumValue(kAlignments, TAlignment::LeftJustify); });
    t.Add(
        "AutoSize", [this](const PropertyValue& v) { SetAutoSize(AsBoolean(v, "AutoSize")); },
        [this] { return BooleanValue(autoSize_); }, [] { return BooleanValue(true); });
    t.Add(
        "ShowAccelChar",
        [this](const PropertyValue& v) { SetShowAccelChar(AsBoolean(v, "ShowAccelChar")); },
        [this] { return BooleanValue(showAccelChar_); }, [] { return BooleanValue(true); });
    t.Add(
        "Transparent",
        [this](const PropertyValue& v) { SetTransparent(AsBoolean(v, "Transparent")); },
        [this] { return BooleanValue(transparent_); }, [] { return BooleanValue(false); });
    t.Add(
        "WordWrap", [this](const PropertyValue& v) { SetWordWrap(AsBoolean(v, "WordWrap")); },
        [this] { return BooleanValue(wordWrap_); }, [] { return BooleanValue(false); });
}

} // namespace vcl
