// TLabel: a windowless caption that sizes itself to its text.
#pragma once

#include "Controls.h"

namespace vcl {

enum class TAlignment { LeftJustify, RightJustify, Center };

class TLabel : public TControl {
public:
    explicit TLabel(TControlParent& parent);
    static constexpr TControlClass kClass{"TLabel", &TControl::kClass};
    const TControlClass& Class() const override { return kClass; }

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool show);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);

    // The caption without the "&" marks that DrawText turns into underlines.
    std::string AccessibleName() const override;
    long AccessibleRole() const override;
    void Paint(TCanvas& canvas) override;
    void Loaded() override { AdjustBounds(); }
    void DefineProperties(PropertyTable& table) override;

protected:
    // DT_LEFT, DT_RIGHT or DT_CENTER for the alignment.
    UINT AlignmentFlag() const;
    // Sizes the control to its caption when AutoSize is on.
    void AdjustBounds();
    void CaptionChanged() override;
    void FontChangedHook() override;

private:
    TAlignment alignment_ = TAlignment::LeftJustify;
    bool autoSize_ = true;
    bool showAccelChar_ = true;
    bool transparent_ = false;
    bool wordWrap_ = false;
};

} // namespace vcl
