// Controls: windowless (graphic) controls that their form paints and feeds with mouse messages,
// and windowed controls that are child windows of the form.
#pragma once

#include "Graphics.h"
#include "Properties.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TControl;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = Callback<void(TObject& sender)>;
using TMouseMoveEvent = Callback<void(TObject& sender, WPARAM keys, int x, int y)>;

// A control's class as the program knows it without run-time type information: its name in form
// descriptions and the class it derives from (none for TControl). Each class has one, so a class
// is known by its address.
struct TControlClass {
    const char* name;
    const TControlClass* base;
    // Whether this is the other class or one derived from it.
    bool InheritsFrom(const TControlClass& other) const;
};

// An event handler together with the name it has in a form description.
struct TEventBinding {
    std::string name;
    TNotifyEvent handler;
    explicit operator bool() const { return static_cast<bool>(handler); }
};

// The form as the units below it see it: the controls on it and its accessible object. Declared
// here so that a control needs nothing above its own unit; TForm is the one kind.
class TControlParent {
public:
    // The window the windowless controls are drawn in and the windowed ones are children of.
    virtual bool HandleAllocated() const = 0;
    virtual HWND Handle() const = 0;
    // What a control takes over while its ParentColor or ParentFont is set.
    virtual TColor Color() const = 0;
    virtual const TFont& Font() const = 0;
    // The handler a description names in an event property; raises EReadError when unknown.
    virtual TEventBinding FindMethod(const std::string& name) = 0;
    // The controls in paint order.
    virtual const std::vector<std::unique_ptr<TControl>>& Controls() const = 0;
    // Clicks a windowless control for assistive technology as the mouse does: later, from the
    // message loop, while the control is visible and enabled, the window takes input and no
    // click of this kind is under way. False when the click is refused at once.
    virtual bool RequestDefaultAction(TControl& control) = 0;
    // Tells assistive technology of a change (EVENT_OBJECT_...) to a windowless control.
    virtual void NotifyAccessible(const TControl& control, DWORD event) const = 0;

protected:
    ~TControlParent() = default;
};

class TComponent : public TObject {
public:
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // Adds the published properties, base class first.
    virtual void DefineProperties(PropertyTable&) {}
    // Called once the form description has been read.
    virtual void Loaded() {}
    // True while a form description is being read into the component and the form scaled, until
    // its Loaded.
    bool Loading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }

private:
    std::string name_;
    bool loading_ = false;
};

class TControl : public TComponent {
public:
    explicit TControl(TControlParent& parent);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    static constexpr TControlClass kClass{"TControl", nullptr};
    // The class of the control, the most derived one.
    virtual const TControlClass& Class() const = 0;
    // The class name a form description gives this control.
    std::string ClassName() const { return Class().name; }
    TControlParent& Parent() const { return parent_; }
    // Takes the form's colour and font where ParentColor and ParentFont ask for them; the form
    // calls it once the control is constructed, so a constructor can turn either off first.
    void ParentChanged();
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    RECT BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColor);
    // Changing the font through Font() must be followed by FontChanged().
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    void FontChanged();
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    // What assistive technology is told of a windowless control: its text as drawn, its role
    // (ROLE_SYSTEM_...) and the name of its default action, the click; empty for none.
    virtual std::string AccessibleName() const { return caption_; }
    virtual long AccessibleRole() const;
    virtual std::string DefaultActionName() const { return {}; }

    // Windowless controls draw here, with the origin at their top-left and clipped to their bounds.
    virtual void Paint(TCanvas&) {}
    virtual bool IsWindowed() const { return false; }
    // Requests a repaint of the control's area; does nothing while the form has no window.
    virtual void Invalidate();
    // Keeps the bounds and the own font's height as read from the form description.
    void StoreDesignValues();
    // Bounds and own font at multiplier / divisor of the design values.
    virtual void ScaleBy(int multiplier, int divisor);
    void DefineProperties(PropertyTable& table) override;

    // Mouse messages, in the control's coordinates. The defaults take the capture on a press,
    // release it and click on a release over the control, and fire the events.
    virtual void WMMouseMove(WPARAM keys, int x, int y);
    virtual void WMLButtonDown(WPARAM keys, int x, int y);
    virtual void WMLButtonUp(WPARAM keys, int x, int y);
    // The window cancels its modes while this control holds the capture.
    virtual void CMCancelMode();
    virtual void Click();

    bool MouseCapture() const;
    void SetMouseCapture(bool capture);

    TEventBinding OnClick;
    TMouseMoveEvent OnMouseMove;

protected:
    // A property setter's usual work: store a new value and request a repaint. Returns whether
    // the value changed.
    template <class T> bool Change(T& field, const T& value) {
        if (field == value) return false;
        field = value;
        Invalidate();
        return true;
    }
    virtual void CaptionChanged() { Invalidate(); }
    virtual void VisibleChanged();
    virtual void FontChangedHook() { Invalidate(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Tells assistive technology of a change (EVENT_OBJECT_...) to a windowless control; windows
    // announce their own.
    void NotifyAccessible(DWORD event) const;

private:
    TControlParent& parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    RECT designBounds_{};
    int designFontHeight_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool clicked_ = false;
    std::string caption_;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TFont font_;
    bool parentFont_ = true;
};

// Property helpers shared by the controls and the form. The value readers ColorValue and
// EventValue are defined only in builds with VCL_DESIGN_INFO.
PropertyValue ColorValue(TColor color);
TColor ReadColor(const PropertyValue& value, const char* property);
PropertyValue EventValue(const TEventBinding& event);
// Font.Charset, Font.Color, Font.Height, Font.Name and Font.Style of a control's font, or of the
// form's when control is null; a control hears of each change through FontChanged().
void DefineFontProperties(PropertyTable& table, TFont& font, TControl* control);

// The one process-wide holder of the mouse capture among windowless controls: while set, every
// mouse message of its window goes to it.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);

// A control that is a child window of its form. The window is made when first needed.
class TWinControl : public TControl {
public:
    static constexpr TControlClass kClass{"TWinControl", &TControl::kClass};
    using TControl::TControl;
    bool IsWindowed() const override { return true; }
    bool HandleAllocated() const { return static_cast<bool>(handle_); }
    HWND Handle();
    void SetBounds(int left, int top, int width, int height) override;
    void Invalidate() override;
    void DefineProperties(PropertyTable& table) override;

protected:
    virtual const char* WindowClass() const = 0;
    virtual DWORD WindowStyle() const { return 0; }
    // Runs once the child window exists.
    virtual void HandleCreated() {}
    void VisibleChanged() override;
    // The window gets the new font: the one it holds was deleted with the old value.
    void FontChangedHook() override;

private:
    UniqueWindow handle_;
    int tabOrder_ = -1;
};

} // namespace vcl
