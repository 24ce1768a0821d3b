// Colours, fonts and the canvas that windowless controls paint on.
#pragma once

#include "vcl/platform/Handles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vcl {

// 0x00BBGGRR for an RGB colour; with the high bit set, a system colour (COLOR_* in the low byte).
using TColor = std::int32_t;

constexpr TColor SystemColor(int index) {
    return TColor(0x80000000u | unsigned(index));
}
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBlack = 0x000000;
constexpr TColor clGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;

// A system colour's current RGB value; an RGB colour unchanged.
COLORREF ColorToRGB(TColor color);

// Colour names as a form description writes them ("clBtnFace"), and back; ColorName is defined
// only in builds with VCL_DESIGN_INFO.
std::optional<TColor> ColorFromName(const std::string& name);
std::optional<std::string> ColorName(TColor color);

enum class TFontStyle : unsigned { None = 0, Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

class TFont {
public:
    TFont() = default;
    TFont(const TFont& other) { Assign(other); }
    TFont& operator=(const TFont& other) {
        Assign(other);
        return *this;
    }
    void Assign(const TFont& other);

    const std::string& Name() const { return name_; }
    int Height() const { return height_; }
    TColor Color() const { return color_; }
    int Charset() const { return charset_; }
    unsigned Style() const { return style_; }
    void SetName(const std::string& name);
    void SetHeight(int height);
    void SetColor(TColor color) { color_ = color; }
    void SetCharset(int charset);
    void SetStyle(unsigned style);

    // The GDI font, made on first use and kept until a property changes.
    HFONT Handle() const;

private:
    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TColor color_ = clWindowText;
    int charset_ = DEFAULT_CHARSET;
    unsigned style_ = 0;
    mutable UniqueFont handle_;
};

// The height of a font's text on the screen, as the form scaling compares it.
int ScreenTextHeight(const TFont& font);

// A device context prepared for one control's painting.
class TCanvas {
public:
    explicit TCanvas(HDC dc) : dc_(dc) {}
    HDC Handle() const { return dc_; }

    // Selects the font for the rest of the painting and sets the text colour from it.
    void SetFont(const TFont& font);
    void SetFontColor(TColor color) { SetTextColor(dc_, ColorToRGB(color)); }
    void FillRect(const RECT& rect, TColor color);
    // Text is drawn without a background box from here on.
    void SetBrushClear() { SetBkMode(dc_, TRANSPARENT); }

private:
    HDC dc_;
};

} // namespace vcl
