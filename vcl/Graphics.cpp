/*
 * Resolves colours and turns font properties into GDI objects for painting and measuring. The font
 * setters here record a value and drop the cached handle; the next Handle() call builds the GDI
 * font, for ScreenTextHeight and TCanvas::SetFont alike. System colours stay symbolic until
 * ColorToRGB looks them up, so each call gives the current setting.
 */
#include "Graphics.h"

#include <array>
#include <utility>

namespace vcl {

namespace {

constexpr std::array<std::pair<const char*, TColor>, 7> kColorNames{{
    {"clWindowText", clWindowText},
    {"clWindow", clWindow},
    {"clBtnFace", clBtnFace},
    {"clGrayText", clGrayText},
    {"clBlack", clBlack},
    {"clGray", clGray},
    {"clWhite", clWhite},
}};

} // namespace

COLORREF ColorToRGB(TColor color) {
    // The high bit makes the value negative: clBtnFace is 0x8000000F, so the mask leaves 15, the
    // index GetSysColor expects.
    if (color < 0) return GetSysColor(color & 0xFF);
    return COLORREF(color);
}

std::optional<TColor> ColorFromName(const std::string& name) {
    for (const auto& [n, c] : kColorNames)
        if (name == n) return c;
    return std::nullopt;
}

#ifdef VCL_DESIGN_INFO
std::optional<std::string> ColorName(TColor color) {
    for (const auto& [n, c] : kColorNames)
        if (color == c) return std::string(n);
    return std::nullopt;
}
#endif

void TFont::Assign(const TFont& other) {
    name_ = other.name_;
    height_ = other.height_;
    color_ = other.color_;
    charset_ = other.charset_;
    style_ = other.style_;
    // The handle is not shared; this font makes its own GDI font at the next use.
    handle_.reset();
}

void TFont::SetName(const std::string& name) {
    name_ = name;
    handle_.reset();
}

void TFont::SetHeight(int height) {
    height_ = height;
    handle_.reset();
}

void TFont::SetCharset(int charset) {
    charset_ = charset;
    handle_.reset();
}

void TFont::SetStyle(unsigned style) {
    style_ = style;
    handle_.reset();
}

HFONT TFont::Handle() const {
    if (!handle_) {
        LOGFONTA lf{};
        lf.lfHeight = height_;
        lf.lfWeight = (style_ & unsigned(TFontStyle::Bold)) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style_ & unsigned(TFontStyle::Italic)) != 0;
        lf.lfUnderline = (style_ & unsigned(TFontStyle::Underline)) != 0;
        lf.lfStrikeOut = (style_ & unsigned(TFontStyle::StrikeOut)) != 0;
        lf.lfCharSet = BYTE(charset_);
        // Cuts a longer name to 31 characters plus the terminator.
        lstrcpynA(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
        handle_.reset(CreateFontIndirectA(&lf));
    }
    return handle_.get();
}

int ScreenTextHeight(const TFont& font) {
    WindowDC screen(nullptr);
    SelectedObject selected(screen.get(), font.Handle());
    SIZE size{};
    GetTextExtentPoint32A(screen.get(), "0", 1, &size);
    return size.cy;
}

void TCanvas::SetFont(const TFont& font) {
    // The font stays selected on return, so it must not be changed or destroyed while dc_ still
    // draws with it.
    SelectObject(dc_, font.Handle());
    SetFontColor(font.Color());
}

void TCanvas::FillRect(const RECT& rect, TColor color) {
    UniqueBrush brush(CreateSolidBrush(ColorToRGB(color)));
    ::FillRect(dc_, &rect, brush.get());
}

} // namespace vcl
