// TSpeedButton: a windowless push button with an image strip, clicked with the mouse only.
#pragma once

#include "Controls.h"

namespace vcl {

enum class TButtonLayout { GlyphLeft, GlyphRight, GlyphTop, GlyphBottom };

class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TControlParent& parent);
    static constexpr TControlClass kClass{"TSpeedButton", &TControl::kClass};
    const TControlClass& Class() const override { return kClass; }

    // The image strip: a bitmap resource of the program, split into NumGlyphs images side by
    // side (normal, disabled, ...); its lower-left pixel's colour is transparent.
    void SetGlyph(const std::string& resourceName);
    void SetNumGlyphs(int count);
    void SetLayout(TButtonLayout layout);
    bool Down() const { return down_; }

    long AccessibleRole() const override;
    std::string DefaultActionName() const override { return "Drücken"; }
    void Paint(TCanvas& canvas) override;
    void DefineProperties(PropertyTable& table) override;
    void WMMouseMove(WPARAM keys, int x, int y) override;
    void WMLButtonDown(WPARAM keys, int x, int y) override;
    void WMLButtonUp(WPARAM keys, int x, int y) override;
    void CMCancelMode() override;
    void ScaleBy(int multiplier, int divisor) override;

private:
    void SetDown(bool down);
    SIZE GlyphSize() const;
    int GlyphScale(SIZE glyph, int gap, SIZE text) const;
    void DrawGlyph(HDC dc, int x, int y, int scale) const;

    std::string glyphName_;
    UniqueBitmap glyph_;
    SIZE glyphSize_{};
    COLORREF transparentColor_ = 0;
    int numGlyphs_ = 1;
    TButtonLayout layout_ = TButtonLayout::GlyphLeft;
    int spacing_ = 4;
    int scaledSpacing_ = 4;
    // The image is pixel art: drawn at a whole multiple of its size, the one nearest to the
    // window's scale.
    int glyphScale_ = 1;
    bool dragging_ = false;
    bool down_ = false;
};

} // namespace vcl
