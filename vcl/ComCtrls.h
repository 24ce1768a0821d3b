// TProgressBar over the common controls' progress bar.
#pragma once

#include "Controls.h"

#include <commctrl.h>

namespace vcl {

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TControlParent& parent);
    static constexpr TControlClass kClass{"TProgressBar", &TWinControl::kClass};
    const TControlClass& Class() const override { return kClass; }

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Step() const { return step_; }
    int Position();
    // Both do nothing while the bar has no window.
    void StepBy(int delta);
    void StepIt();

    void DefineProperties(PropertyTable& table) override;

protected:
    const char* WindowClass() const override;
    void HandleCreated() override;

private:
    int min_ = 0;
    int max_ = 100;
    int step_ = 10;
    int position_ = 0;
};

} // namespace vcl
