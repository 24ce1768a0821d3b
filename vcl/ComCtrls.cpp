#include "ComCtrls.h"

#include "vcl/platform/SystemLibrary.h"

#include <algorithm>

namespace vcl {

TProgressBar::TProgressBar(TControlParent& parent) : TWinControl(parent) {
    SetBounds(0, 0, 150, 16);
}

const char* TProgressBar::WindowClass() const {
    // Asked for as the bar's window is made: the common controls are loaded then, not at the
    // start, which shows the window without them.
    using Init = decltype(&InitCommonControlsEx);
    if (auto init = SystemFunction<Init>("comctl32.dll", "InitCommonControlsEx")) {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
        init(&classes);
    }
    return PROGRESS_CLASSA;
}

void TProgressBar::HandleCreated() {
    SendMessageA(Handle(), PBM_SETRANGE32, WPARAM(min_), LPARAM(max_));
    SendMessageA(Handle(), PBM_SETSTEP, WPARAM(step_), 0);
    SendMessageA(Handle(), PBM_SETPOS, WPARAM(position_), 0);
    // As the range left it.
    position_ = int(SendMessageA(Handle(), PBM_GETPOS, 0, 0));
}

int TProgressBar::Position() {
    if (HandleAllocated()) position_ = int(SendMessageA(Handle(), PBM_GETPOS, 0, 0));
    return position_;
}

void TProgressBar::StepBy(int delta) {
    if (!HandleAllocated()) return;
    // A step that the range clamps away changes nothing, but Wine's bar repaints for it all the
    // same (over a millisecond): only steps that move the bar are sent. The position is the one
    // kept here, as the removal steps once for each entry.
    int target = std::clamp(position_ + delta, min_, max_);
    if (target == position_) return;
    SendMessageA(Handle(), PBM_DELTAPOS, WPARAM(delta), 0);
    position_ = target;
}

void TProgressBar::StepIt() {
    if (!HandleAllocated()) return;
    SendMessageA(Handle(), PBM_STEPIT, 0, 0);
    // Past the end the bar wraps round; it knows where to.
    position_ = int(SendMessageA(Handle(), PBM_GETPOS, 0, 0));
}

void TProgressBar::DefineProperties(PropertyTable& t) {
    TWinControl::DefineProperties(t);
    t.Add(
        "Min", [this](const PropertyValue& v) { min_ = int(AsInteger(v, "Min")); },
        [this] { return PropertyValue(min_); }, [] { return PropertyValue(0); });
    t.Add(
        "Max", [this](const PropertyValue& v) { max_ = int(AsInteger(v, "Max")); },
        [this] { return PropertyValue(max_); }, [] { return PropertyValue(100); });
    t.Add(
        "Position", [this](const PropertyValue& v) { position_ = int(AsInteger(v, "Position")); },
        [this] { return PropertyValue(Position()); }, [] { return PropertyValue(0); });
    t.Add(
        "Step", [this](const PropertyValue& v) { step_ = int(AsInteger(v, "Step")); },
        [this] { return PropertyValue(step_); }, [] { return PropertyValue(10); });
}

} // namespace vcl
