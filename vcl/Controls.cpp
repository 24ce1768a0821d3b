/*
 * Holds the state, repaint requests and mouse handling shared by all controls, and the child
 * window that a windowed control adds. Setters store a value and then ask for a repaint, of an
 * area of the form's window or of the control's own window. DefineProperties binds names to these
 * setters, so reading a description has the same effects as setting the values in code. A press
 * takes the one shared capture, and the release gives it back before the click fires. Handle makes
 * the child window on first use from the bounds, visibility and font gathered until then.
 */
#include "Controls.h"
#include "vcl/platform/SysUtils.h"

#include <oleacc.h>

#include <utility>

namespace vcl {

namespace {

// Not owned. The destructor of a control clears it, so it can't outlast the control it points to.
TControl* gCaptureControl = nullptr;

} // namespace

#ifdef VCL_DESIGN_INFO
// A colour with a name becomes that identifier, any other a plain number; ReadColor accepts both
// forms.
PropertyValue ColorValue(TColor color) {
    if (auto name = ColorName(color)) return Ident{*name};
    return PropertyValue(static_cast<long long>(color));
}
#endif

// Walks the base chain comparing addresses. TProgressBar asked about TControl passes itself and
// TWinControl and matches at the third step; asked about TSpeedButton it runs into the null base
// and fails.
bool TControlClass::InheritsFrom(const TControlClass& other) const {
    for (const TControlClass* c = this; c; c = c->base)
        if (c == &other) return true;
    return false;
}

TColor ReadColor(const PropertyValue& value, const char* property) {
    if (std::holds_alternative<long long>(value)) return TColor(AsInteger(value, property));
    // An identifier that names no colour ends in InvalidPropertyValue, which must not return, as
    // there is no colour to give back.
    if (auto color = ColorFromName(AsIdent(value, property))) return *color;
    InvalidPropertyValue(property);
}

#ifdef VCL_DESIGN_INFO
PropertyValue EventValue(const TEventBinding& event) {
    return Ident{event.name};
}
#endif

namespace {

constexpr std::pair<const char*, TFontStyle> kFontStyles[] = {
    {"fsBold", TFontStyle::Bold},
    {"fsItalic", TFontStyle::Italic},
    {"fsUnderline", TFontStyle::Underline},
    {"fsStrikeOut", TFontStyle::StrikeOut},
};

// Serves reading and writing alike. A charset outside this list can still be described by its
// number.
constexpr std::pair<const char*, int> kCharsets[] = {
    {"ANSI_CHARSET", ANSI_CHARSET},
    {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", SYMBOL_CHARSET},
    {"OEM_CHARSET", OEM_CHARSET},
};

int ReadCharset(const PropertyValue& value) {
    if (std::holds_alternative<long long>(value)) return int(AsInteger(value, "Font.Charset"));
    const std::string& name = AsIdent(value, "Font.Charset");
    for (const auto& [n, c] : kCharsets)
        if (name == n) return c;
    InvalidPropertyValue("Font.Charset");
}

// A control's own font is no longer its parent's; the form's font is read before any control
// takes it.
void FontSet(TControl* control) {
    // The form's own font comes with a null control: it has no parent font to part from.
    if (control) control->FontChanged();
}

} // namespace

// The font's charset as a description writes it; defined only in builds with VCL_DESIGN_INFO.
PropertyValue CharsetValue(int charset);

#ifdef VCL_DESIGN_INFO
PropertyValue CharsetValue(int charset) {
    for (const auto& [name, c] : kCharsets)
        if (c == charset) return Ident{name};
    return PropertyValue(static_cast<long long>(charset));
}
#endif

// The lambdas keep a reference to the font and the control pointer, so both must outlive the
// table's use. The stored condition leaves the font out of a description while the control takes
// it from the form.
void DefineFontProperties(PropertyTable& t, TFont& font, TControl* control) {
    auto stored = [control] { return !control || !control->ParentFont(); };
    t.Add(
        "Font.Charset",
        [&font, control](const PropertyValue& v) {
            // Setting a single attribute is enough to turn ParentFont off, through FontChanged;
            // the other attributes keep the values they had at that time.
            font.SetCharset(ReadCharset(v));
            FontSet(control);
        },
        [&font] { return CharsetValue(font.Charset()); }, nullptr, stored);
    t.Add(
        "Font.Color",
        [&font, control](const PropertyValue& v) {
            font.SetColor(ReadColor(v, "Font.Color"));
            FontSet(control);
        },
        [&font] { return ColorValue(font.Color()); }, nullptr, stored);
    t.Add(
        "Font.Height",
        [&font, control](const PropertyValue& v) {
            font.SetHeight(int(AsInteger(v, "Font.Height")));
            FontSet(control);
        },
        [&font] { return PropertyValue(font.Height()); }, nullptr, stored);
    t.Add(
        "Font.Name",
        [&font, control](const PropertyValue& v) {
            font.SetName(AsString(v, "Font.Name"));
            FontSet(control);
        },
        [&font] { return PropertyValue(font.Name()); }, nullptr, stored);
    t.Add(
        "Font.Style",
        [&font, control](const PropertyValue& v) {
            font.SetStyle(ReadFlags(kFontStyles, v, "Font.Style"));
            FontSet(control);
        },
        [&font] { return FlagsValue(kFontStyles, font.Style()); }, nullptr, stored);
}

TControl* GetCaptureControl() {
    return gCaptureControl;
}

void SetCaptureControl(TControl* control) {
    // Cleared first, so the window's capture-changed notice finds no holder to clear.
    TControl* previous = gCaptureControl;
    gCaptureControl = nullptr;
    // A control whose form has no window can't take the capture; the request then acts like a
    // release of the previous holder.
    if (control && control->Parent().HandleAllocated()) {
        gCaptureControl = control;
        SetCapture(control->Parent().Handle());
    } else if (previous && previous->Parent().HandleAllocated() &&
               GetCapture() == previous->Parent().Handle()) {
        // Reached only while the previous holder's window still has the capture. If another window
        // has taken it since, releasing here would take it from that one.
        ReleaseCapture();
    }
}

TControl::TControl(TControlParent& parent) : parent_(parent) {}

// Writes the fields directly, since SetColor and FontChanged would turn off the very flags tested
// here.
void TControl::ParentChanged() {
    if (parentColor_) color_ = parent_.Color();
    if (parentFont_) font_ = parent_.Font();
}

TControl::~TControl() {
    // The parent must still be alive at this point: SetCaptureControl asks it for the window whose
    // capture is to be released.
    if (gCaptureControl == this) SetCaptureControl(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Marks the old area, and the second call marks the new one. For a control 50 wide moved from
    // left 10 to 200, these are 10 to 60 and 200 to 250; without the first, the old image would
    // stay.
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    // Stored before the hook runs, because TWinControl's override reads Visible() to decide
    // between showing and hiding.
    visible_ = visible;
    VisibleChanged();
    NotifyAccessible(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
}

void TControl::VisibleChanged() {
    // Invalidating while hidden still repaints the area the control leaves.
    if (parent_.HandleAllocated()) {
        RECT r = BoundsRect();
        InvalidateRect(parent_.Handle(), &r, TRUE);
    }
}

void TControl::SetEnabled(bool enabled) {
    if (Change(enabled_, enabled)) NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

void TControl::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    CaptionChanged();
    // The caption is already the new one here, so a client that asks for the name on hearing the
    // event gets the current text.
    NotifyAccessible(EVENT_OBJECT_NAMECHANGE);
}

long TControl::AccessibleRole() const {
    return ROLE_SYSTEM_CLIENT;
}

void TControl::NotifyAccessible(DWORD event) const {
    if (!IsWindowed()) parent_.NotifyAccessible(*this, event);
}

void TControl::SetColor(TColor color) {
    // Cleared even when the colour stays the same: setting a colour explicitly detaches the
    // control from later changes of the form's.
    parentColor_ = false;
    if (color == color_) return;
    color_ = color;
    Invalidate();
}

void TControl::SetParentColor(bool parentColor) {
    // Turning the flag off keeps the present colour; only turning it on copies the form's.
    parentColor_ = parentColor;
    if (parentColor && color_ != parent_.Color()) {
        color_ = parent_.Color();
        Invalidate();
    }
}

void TControl::FontChanged() {
    parentFont_ = false;
    FontChangedHook();
}

void TControl::SetParentFont(bool parentFont) {
    parentFont_ = parentFont;
    if (parentFont) {
        font_ = parent_.Font();
        // The hook is called directly, as FontChanged would clear the flag just set.
        FontChangedHook();
    }
}

void TControl::Invalidate() {
    if (!visible_ || !parent_.HandleAllocated()) return;
    RECT r = BoundsRect();
    InvalidateRect(parent_.Handle(), &r, TRUE);
}

void TControl::StoreDesignValues() {
    designBounds_ = BoundsRect();
    designFontHeight_ = font_.Height();
}

void TControl::ScaleBy(int multiplier, int divisor) {
    // Works from the design values and not the current ones, so rounding doesn't build up over
    // repeated scaling. MulDiv rounds to the nearest: a width of 75 at 120 / 96 is 93.75 and
    // becomes 94. Width and height are scaled by themselves and not from the scaled edges, so
    // controls of equal size stay equal wherever they lie.
    auto scale = [&](LONG value) { return MulDiv(value, multiplier, divisor); };
    const RECT& d = designBounds_;
    SetBounds(scale(d.left), scale(d.top), scale(d.right - d.left), scale(d.bottom - d.top));
    if (!parentFont_) font_.SetHeight(scale(designFontHeight_));
    // Also for a font taken from the form: a label sizes itself to its caption again.
    FontChangedHook();
}

void TControl::WMMouseMove(WPARAM keys, int x, int y) {
    if (OnMouseMove) OnMouseMove(*this, keys, x, y);
}

void TControl::WMLButtonDown(WPARAM, int, int) {
    // With the capture held, the release arrives here even when the mouse has left the control, so
    // the press is sure to be ended.
    SetMouseCapture(true);
    clicked_ = true;
}

void TControl::WMLButtonUp(WPARAM, int x, int y) {
    SetMouseCapture(false);
    if (clicked_) {
        clicked_ = false;
        // Runs last, with the capture and clicked_ already reset, so a handler that shows a dialog
        // leaves no press pending. The release may lie outside, even at negative coordinates, and
        // then no click follows; at width 75, x counts from 0 to 74.
        if (Contains(x, y)) Click();
    }
}

void TControl::CMCancelMode() {
    // Forgets the press, so a release that still arrives afterwards doesn't click.
    clicked_ = false;
    SetMouseCapture(false);
}

void TControl::Click() {
    if (OnClick) OnClick.handler(*this);
}

bool TControl::MouseCapture() const {
    return gCaptureControl == this;
}

void TControl::SetMouseCapture(bool capture) {
    // Also keeps a control that doesn't hold the capture from releasing another's.
    if (capture == MouseCapture()) return;
    SetCaptureControl(capture ? this : nullptr);
}

void TControl::DefineProperties(PropertyTable& t) {
    t.Add(
        "Left",
        [this](const PropertyValue& v) {
            // Each of the four bounds goes through the virtual SetBounds with the other three
            // unchanged, so a windowed control moves its window too.
            SetBounds(int(AsInteger(v, "Left")), top_, width_, height_);
        },
        [this] { return PropertyValue(left_); });
    t.Add(
        "Top",
        [this](const PropertyValue& v) {
            SetBounds(left_, int(AsInteger(v, "Top")), width_, height_);
        },
        [this] { return PropertyValue(top_); });
    t.Add(
        "Width",
        [this](const PropertyValue& v) {
            SetBounds(left_, top_, int(AsInteger(v, "Width")), height_);
        },
        [this] { return PropertyValue(width_); });
    t.Add(
        "Height",
        [this](const PropertyValue& v) {
            SetBounds(left_, top_, width_, int(AsInteger(v, "Height")));
        },
        [this] { return PropertyValue(height_); });
    t.Add(
        "Caption", [this](const PropertyValue& v) { SetCaption(AsString(v, "Caption")); },
        [this] { return PropertyValue(caption_); }, [] { return PropertyValue(""); });
    // The last function keeps a colour taken from the form out of a written description.
    t.Add(
        "Color", [this](const PropertyValue& v) { SetColor(ReadColor(v, "Color")); },
        [this] { return ColorValue(color_); }, [] { return ColorValue(clWindow); },
        [this] { return !parentColor_; });
    t.Add(
        "Enabled", [this](const PropertyValue& v) { SetEnabled(AsBoolean(v, "Enabled")); },
        [this] { return BooleanValue(enabled_); }, [] { return BooleanValue(true); });
    DefineFontProperties(t, font_, this);
    t.Add(
        "ParentColor",
        [this](const PropertyValue& v) { SetParentColor(AsBoolean(v, "ParentColor")); },
        [this] { return BooleanValue(parentColor_); }, [] { return BooleanValue(true); });
    t.Add(
        "ParentFont", [this](const PropertyValue& v) { SetParentFont(AsBoolean(v, "ParentFont")); },
        [this] { return BooleanValue(parentFont_); }, [] { return BooleanValue(true); });
    t.Add(
        "Visible", [this](const PropertyValue& v) { SetVisible(AsBoolean(v, "Visible")); },
        [this] { return BooleanValue(visible_); }, [] { return BooleanValue(true); });
    // FindMethod gives the handler together with its name, which is what EventValue later writes
    // back.
    t.Add(
        "OnClick",
        [this](const PropertyValue& v) { OnClick = parent_.FindMethod(AsIdent(v, "OnClick")); },
        [this] { return EventValue(OnClick); }, [] { return EventValue({}); });
}

HWND TWinControl::Handle() {
    if (!handle_) {
        RECT r = BoundsRect();
        // Visibility set before the window existed takes effect through the style.
        DWORD style = WS_CHILD | WindowStyle() | (Visible() ? WS_VISIBLE : 0);
        handle_.reset(CreateWindowExA(0, WindowClass(), "", style, r.left, r.top, Width(), Height(),
                                      Parent().Handle(), nullptr, GetModuleHandleA(nullptr),
                                      nullptr));
        // After a failure handle_ is still empty, so the next call tries again.
        if (!handle_) throw Exception(Format("Fenster der Klasse %s nicht erzeugt", WindowClass()));
        SendMessageA(handle_.get(), WM_SETFONT, WPARAM(Font().Handle()), FALSE);
        // Comes after handle_ is set, since an override calls Handle() itself, as TProgressBar's
        // does; with handle_ still empty that would create another window.
        HandleCreated();
    }
    return handle_.get();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    // Without a window the stored bounds are enough: Handle creates it with them.
    if (handle_) MoveWindow(handle_.get(), left, top, width, height, TRUE);
}

void TWinControl::Invalidate() {
    if (handle_) InvalidateRect(handle_.get(), nullptr, TRUE);
}

void TWinControl::FontChangedHook() {
    // A font changed before the window exists isn't lost, as Handle sends the current one on
    // creation.
    if (handle_) SendMessageA(handle_.get(), WM_SETFONT, WPARAM(Font().Handle()), TRUE);
}

void TWinControl::VisibleChanged() {
    // Showing creates the window if the form already has its own; hiding never creates one.
    if (Visible() && Parent().HandleAllocated()) Handle();
    if (handle_) ShowWindow(handle_.get(), Visible() ? SW_SHOW : SW_HIDE);
}

void TWinControl::DefineProperties(PropertyTable& t) {
    TControl::DefineProperties(t);
    // Setting the property only stores the number; the default of -1 matches the field's initial
    // value.
    t.Add(
        "TabOrder", [this](const PropertyValue& v) { tabOrder_ = int(AsInteger(v, "TabOrder")); },
        [this] { return PropertyValue(tabOrder_); }, [] { return PropertyValue(-1); });
}

} // namespace vcl
