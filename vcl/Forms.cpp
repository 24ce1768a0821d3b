/*
 * Runs a top-level window from a form description: it loads the properties and controls, scales
 * them to the monitor's resolution, creates the window and then handles its messages. Controls
 * without a window of their own live only in controls_; the form paints them, finds them under the
 * mouse and passes the clicks on. The values as designed are kept apart from the current ones, and
 * each scaling starts from them. Loading ends by creating the window, so it must come before Show.
 * Default actions are posted to the form itself and checked again on arrival.
 */
#include "Forms.h"

#include "Application.h"
#include "vcl/platform/Dpi.h"
#include "vcl/platform/SysUtils.h"
#include "vcl/platform/Text.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace vcl {

namespace {

// Posted by RequestDefaultAction; wParam is the control's index in the form.
constexpr UINT CM_DEFAULTACTION = WM_USER + 0x100;

// Leads the messages of a window to its form, whose address CreateHandle passes as the creation
// parameter. Exceptions are caught here because they must not unwind through the system code that
// called the procedure.
LRESULT CALLBACK FormWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    // No form is known before WM_NCCREATE, nor once the destructor has cleared the pointer.
    if (!form) return DefWindowProcA(wnd, message, wParam, lParam);
    try {
        return form->WndProc(wnd, message, wParam, lParam);
    } catch (const std::exception& error) {
        Application().HandleException(error);
        return 0;
    }
}

std::string ReadResourceText(const std::string& name) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10)); // RT_RCDATA
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    if (!data) throw EReadError(Format("Ressource %s nicht gefunden", name.c_str()));
    // The length comes from SizeofResource, as resource data need not end in a zero. The memory
    // belongs to the module and is not freed.
    return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, info));
}

} // namespace

// One name serves three purposes: it is the window class, the name of the resource with the
// description, and the class name that the description must state.
TForm::TForm(std::string windowClass) : windowClass_(std::move(windowClass)) {}

// The order matters. With the pointer cleared, messages sent during the teardown go to
// DefWindowProc and not to a half-destroyed form; WM_DESTROY then no longer reaches WndProc
// either, hence the explicit detaching first. The controls go while their parent window still
// exists.
TForm::~TForm() {
    DetachAccessible();
    if (handle_) SetWindowLongPtrA(handle_.get(), GWLP_USERDATA, 0);
    controls_.clear();
    handle_.reset();
}

void TForm::LoadFromResource() {
    LoadFromDescription(ParseFormDescription(Utf8ToAnsi(ReadResourceText(windowClass_))));
}

// The form's own properties are applied before any control is made, so the controls meet a parent
// whose font and colour are already set. A failure raises before the window exists.
void TForm::LoadFromDescription(const ObjectDescription& description) {
    if (description.className != windowClass_)
        throw EReadError(Format("Beschreibung für %s statt %s", description.className.c_str(),
                                windowClass_.c_str()));
    // Each component loads until its Loaded: a label sizes itself to its caption once there, with
    // the font and bounds that scaling gave it, not at each change on the way.
    SetLoading(true);
    SetName(description.name);
    ApplyProperties(*this, description);
    for (const auto& child : description.children) {
        ControlFactory factory = FindControlClass(child.className);
        if (!factory) throw EReadError(Format("Klasse %s nicht gefunden", child.className.c_str()));
        // The tree is only one level deep here: the form holds controls, and a control with
        // children of its own is refused.
        if (!child.children.empty())
            throw EReadError(Format("%s kann keine Komponenten enthalten", child.name.c_str()));
        auto control = factory(*this);
        control->SetLoading(true);
        // Comes before the control's properties, so that a value in the description has the last
        // word.
        control->ParentChanged();
        control->SetName(child.name);
        ApplyProperties(*control, child);
        controls_.push_back(std::move(control));
    }
    // Taken before the first scaling. As every later scaling reckons from these values, rounding
    // errors do not add up when the form moves between monitors.
    designClientWidth_ = clientWidth_;
    designClientHeight_ = clientHeight_;
    designFontHeight_ = font_.Height();
    for (auto& control : controls_)
        control->StoreDesignValues();
    // No window exists yet, so this changes only the stored sizes, and the window is then created
    // in its final size.
    ScaleForDpi(StartDpi());
    SetLoading(false);
    for (auto& control : controls_) {
        control->SetLoading(false);
        control->Loaded();
    }
    CreateHandle();
}

// Properties are set in the order of the description. A name the component does not define is an
// error rather than being skipped.
void TForm::ApplyProperties(TComponent& component, const ObjectDescription& description) {
    PropertyTable table;
    component.DefineProperties(table);
    for (const auto& [name, value] : description.properties) {
        const PropertyInfo* property = table.Find(name);
        if (!property)
            throw EReadError(Format("Eigenschaft %s.%s existiert nicht", description.name.c_str(),
                                    name.c_str()));
        property->set(value);
    }
}

#ifdef VCL_DESIGN_INFO
namespace {

// Leaves out what loading would give anyway: a property that says it is not stored, or whose value
// equals its declared default. One without a declared default, such as the form's Left, is written
// even when it is 0.
ObjectDescription DescribeComponent(TComponent& component, const std::string& className) {
    ObjectDescription description{component.Name(), className, {}, {}};
    PropertyTable table;
    component.DefineProperties(table);
    for (const auto& property : table.All()) {
        if (property.stored && !property.stored()) continue;
        PropertyValue value = property.get();
        if (property.declaredDefault && value == property.declaredDefault()) continue;
        description.properties.emplace_back(property.name, std::move(value));
    }
    return description;
}

} // namespace

ObjectDescription TForm::Describe() {
    ObjectDescription description = DescribeComponent(*this, windowClass_);
    for (auto& control : controls_)
        description.children.push_back(DescribeComponent(*control, control->ClassName()));
    return description;
}
#endif

// Knows no methods: any name raises.
TEventBinding TForm::FindMethod(const std::string& name) {
    throw EReadError(Format("Methode %s nicht gefunden", name.c_str()));
}

// The first control of that name decides. If it is of another class the search stops, and the
// error is the same as for a missing name.
TControl& TForm::FindControlOfClass(const std::string& name,
                                    const TControlClass& controlClass) const {
    for (const auto& control : controls_) {
        if (control->Name() != name) continue;
        if (control->Class().InheritsFrom(controlClass)) return *control;
        break;
    }
    throw EReadError(Format("Komponente %s fehlt", name.c_str()));
}

TControl* TForm::ControlAtPos(POINT p) const {
    // Backwards, because PaintTo paints in list order and the last control lies on top. Controls
    // with a window get their mouse messages from Windows directly. Hidden and disabled ones are
    // passed over, so one beneath them can be found.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        const TControl& c = **it;
        if (c.IsWindowed() || !c.Visible() || !c.Enabled()) continue;
        // The right and bottom edges are outside: Left 40 and Width 100 cover 40 to 139.
        if (p.x >= c.Left() && p.y >= c.Top() && p.x < c.Left() + c.Width() &&
            p.y < c.Top() + c.Height())
            return it->get();
    }
    return nullptr;
}

namespace {

constexpr std::pair<const char*, TBorderStyle> kBorderStyles[] = {
    {"bsNone", TBorderStyle::None},
    {"bsSingle", TBorderStyle::Single},
    {"bsSizeable", TBorderStyle::Sizeable},
    {"bsDialog", TBorderStyle::Dialog},
};
constexpr std::pair<const char*, TPosition> kPositions[] = {
    {"poDesigned", TPosition::Designed},
    {"poScreenCenter", TPosition::ScreenCenter},
};

constexpr std::pair<const char*, TBorderIcon> kBorderIcons[] = {
    {"biSystemMenu", TBorderIcon::SystemMenu},
    {"biMinimize", TBorderIcon::Minimize},
    {"biMaximize", TBorderIcon::Maximize},
};

} // namespace

// The setters here only store values, without touching a window; they take effect when
// CreateHandle and the scaling read them. Where no default is given as the last argument,
// DescribeComponent writes the property whatever its value.
void TForm::DefineProperties(PropertyTable& t) {
    t.Add(
        "Left", [this](const PropertyValue& v) { left_ = int(AsInteger(v, "Left")); },
        [this] { return PropertyValue(left_); });
    t.Add(
        "Top", [this](const PropertyValue& v) { top_ = int(AsInteger(v, "Top")); },
        [this] { return PropertyValue(top_); });
    t.Add(
        "BorderIcons",
        [this](const PropertyValue& v) {
            borderIcons_ = ReadFlags(kBorderIcons, v, "BorderIcons");
        },
        [this] { return FlagsValue(kBorderIcons, borderIcons_); },
        [] { return FlagsValue(kBorderIcons, unsigned(TBorderIcon::All)); });
    t.Add(
        "BorderStyle",
        [this](const PropertyValue& v) {
            borderStyle_ = ReadEnum(kBorderStyles, v, "BorderStyle");
        },
        [this] { return EnumValue(kBorderStyles, borderStyle_); },
        [] { return EnumValue(kBorderStyles, TBorderStyle::Sizeable); });
    t.Add(
        "Caption", [this](const PropertyValue& v) { caption_ = AsString(v, "Caption"); },
        [this] { return PropertyValue(caption_); }, [] { return PropertyValue(""); });
    t.Add(
        "ClientHeight",
        [this](const PropertyValue& v) { clientHeight_ = int(AsInteger(v, "ClientHeight")); },
        [this] { return PropertyValue(clientHeight_); });
    t.Add(
        "ClientWidth",
        [this](const PropertyValue& v) { clientWidth_ = int(AsInteger(v, "ClientWidth")); },
        [this] { return PropertyValue(clientWidth_); });
    t.Add(
        "Color", [this](const PropertyValue& v) { color_ = ReadColor(v, "Color"); },
        [this] { return ColorValue(color_); }, [] { return ColorValue(clBtnFace); });
    DefineFontProperties(t, font_, nullptr);
    t.Add(
        "Position",
        [this](const PropertyValue& v) { position_ = ReadEnum(kPositions, v, "Position"); },
        [this] { return EnumValue(kPositions, position_); },
        [] { return EnumValue(kPositions, TPosition::Designed); });
    t.Add(
        "PixelsPerInch",
        [this](const PropertyValue& v) { pixelsPerInch_ = int(AsInteger(v, "PixelsPerInch")); },
        [this] { return PropertyValue(pixelsPerInch_); });
    t.Add(
        "TextHeight",
        [this](const PropertyValue& v) { textHeight_ = int(AsInteger(v, "TextHeight")); },
        [this] { return PropertyValue(textHeight_); });
}

// Works from the stored position, as it is needed before the window exists. A point outside all
// monitors, perhaps because one was unplugged, gives the nearest.
HMONITOR TForm::StartMonitor() const {
    if (position_ == TPosition::ScreenCenter)
        return MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return MonitorFromPoint({left_, top_}, MONITOR_DEFAULTTONEAREST);
}

// The application's window lies at the centre of the primary screen, where a centred form
// appears: its resolution is the one that window has.
int TForm::StartDpi() const {
    HWND application = Application().Handle();
    if (position_ == TPosition::ScreenCenter && application) return WindowDpi(application);
    return MonitorDpi(StartMonitor());
}

// Reckons from the designed height, not the current one: -12 designed at 96 gives -18 at 144, and
// -12 again back at 96. Without a PixelsPerInch the font is returned unchanged.
TFont TForm::FontForDpi(int dpi) const {
    TFont font = font_;
    if (pixelsPerInch_ > 0) font.SetHeight(MulDiv(designFontHeight_, dpi, pixelsPerInch_));
    return font;
}

// The layout follows the height the text really gets on the screen, not the bare ratio of the
// resolutions, since font heights do not grow evenly. If text designed 13 high is now 20 high, the
// scale is 20/13 and a client width of 300 becomes 462. Without a designed TextHeight the scale is
// 1.
std::pair<int, int> TForm::TextScale(const TFont& font) const {
    int textHeight = ScreenTextHeight(font);
    if (textHeight_ <= 0 || textHeight == textHeight_) return {1, 1};
    return {textHeight, textHeight_};
}

// The font has to come first: the controls that follow it are given it anew, and its measured
// height then yields the scale for everything else.
void TForm::ScaleForDpi(int dpi) {
    dpi_ = dpi;
    font_ = FontForDpi(dpi);
    for (auto& control : controls_)
        if (control->ParentFont()) control->SetParentFont(true);
    auto [multiplier, divisor] = TextScale(font_);
    ScaleBy(multiplier, divisor);
}

// Multiplies the designed sizes, so a scale of 1/1 is not without effect: it brings the form back
// to its design.
void TForm::ScaleBy(int multiplier, int divisor) {
    clientWidth_ = MulDiv(designClientWidth_, multiplier, divisor);
    clientHeight_ = MulDiv(designClientHeight_, multiplier, divisor);
    for (auto& control : controls_)
        control->ScaleBy(multiplier, divisor);
    if (handle_) SetClientSize(handle_.get(), clientWidth_, clientHeight_);
}

// The suggested rectangle is taken as it is. Where its client area is still not the form's (its
// size was reckoned for a frame the window does not get: Wine keeps every frame at the system's
// resolution), the size is corrected and the position kept.
void TForm::ChangeDpi(int dpi, const RECT& suggested) {
    // The move comes before the scaling, whose SetClientSize at the end then has the last word on
    // the size.
    SetWindowPos(handle_.get(), nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ScaleForDpi(dpi);
    RedrawWindow(handle_.get(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Asked by Windows 10 before a change, so that the rectangle it then suggests already fits.
SIZE TForm::DpiScaledSize(int dpi) const {
    // Must agree with what ScaleForDpi will do, so it uses the same font and scale, but it changes
    // nothing in the form: the change is only being asked about.
    auto [multiplier, divisor] = TextScale(FontForDpi(dpi));
    return WindowSizeForDpi(MulDiv(designClientWidth_, multiplier, divisor),
                            MulDiv(designClientHeight_, multiplier, divisor),
                            DWORD(GetWindowLongA(handle_.get(), GWL_STYLE)),
                            DWORD(GetWindowLongA(handle_.get(), GWL_EXSTYLE)), dpi);
}

DWORD TForm::WindowStyle() const {
    // Keeps the form's background from being painted over its child windows.
    DWORD style = WS_CLIPCHILDREN;
    switch (borderStyle_) {
    case TBorderStyle::None:
        style |= WS_POPUP;
        break;
    case TBorderStyle::Single:
        style |= WS_CAPTION | WS_BORDER;
        break;
    case TBorderStyle::Sizeable:
        style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case TBorderStyle::Dialog:
        style |= WS_CAPTION | DS_MODALFRAME;
        break;
    }
    auto has = [this](TBorderIcon icon) { return (borderIcons_ & unsigned(icon)) != 0; };
    // The minimize and maximize boxes need a system menu beside them, and a dialog frame gets
    // neither: bsDialog with all icons shows only the close box, while bsSingle with biSystemMenu
    // and biMinimize gets two of the styles.
    if (borderStyle_ != TBorderStyle::None && has(TBorderIcon::SystemMenu)) {
        style |= WS_SYSMENU;
        if (borderStyle_ != TBorderStyle::Dialog) {
            if (has(TBorderIcon::Minimize)) style |= WS_MINIMIZEBOX;
            if (has(TBorderIcon::Maximize)) style |= WS_MAXIMIZEBOX;
        }
    }
    return style;
}

// The description gives the client area, so the frame is added to it before creation. The messages
// sent inside CreateWindowExA reach WndProc while handle_ is still empty, which is why WndProc is
// passed the window as an argument.
void TForm::CreateHandle() {
    RegisterWindowClass(windowClass_.c_str(), FormWindowProc);
    DWORD style = WindowStyle();
    DWORD exStyle = borderStyle_ == TBorderStyle::Dialog ? WS_EX_DLGMODALFRAME : 0;
    RECT r{0, 0, clientWidth_, clientHeight_};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    POINT place = PlaceFor(r.right - r.left, r.bottom - r.top);
    HWND wnd = CreateWindowExA(exStyle, windowClass_.c_str(), caption_.c_str(), style, place.x,
                               place.y, r.right - r.left, r.bottom - r.top, Application().Handle(),
                               nullptr, GetModuleHandleA(nullptr), this);
    if (!wnd) throw Exception(Format("Fenster %s nicht erzeugt", windowClass_.c_str()));
    handle_.reset(wnd);
    // On a monitor whose resolution is not the system's the frame is not the one assumed above.
    SetClientSize(wnd, clientWidth_, clientHeight_);
    // Handle is called for its effect of creating the control's window, and only now that the
    // form's window is there to be its parent. Hidden controls are left out.
    for (auto& control : controls_)
        if (control->IsWindowed() && control->Visible())
            static_cast<TWinControl&>(*control).Handle();
}

// On a screen of 1920 by 1080, a window of 400 by 300 goes to 760, 390. One larger than the screen
// starts at 0, so that its caption stays in reach.
POINT TForm::PlaceFor(int width, int height) const {
    if (position_ != TPosition::ScreenCenter) return {left_, top_};
    return {std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2),
            std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2)};
}

// The window is made in its place already; only a size changed since moves it.
void TForm::PlaceAtFirstShowing() {
    if (position_ != TPosition::ScreenCenter) return;
    RECT r;
    GetWindowRect(handle_.get(), &r);
    POINT place = PlaceFor(r.right - r.left, r.bottom - r.top);
    if (place.x == r.left && place.y == r.top) return;
    SetWindowPos(handle_.get(), nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Placing happens only once: a form that was hidden by Close and is shown again stays where the
// user moved it.
void TForm::Show(int showCommand) {
    if (!shown_) {
        PlaceAtFirstShowing();
        shown_ = true;
    }
    ShowWindow(handle_.get(), showCommand);
    UpdateWindow(handle_.get());
}

// Closing the main form ends the program's message loop. Another form is only hidden and keeps its
// window and its values for the next Show.
void TForm::Close() {
    if (Application().MainForm() == this)
        PostQuitMessage(0);
    else
        ShowWindow(handle_.get(), SW_HIDE);
}

// UpdateWindow sends WM_PAINT at once, so the form is up to date on return even if the caller does
// not get back to the message loop for a while.
void TForm::Repaint() {
    InvalidateRect(handle_.get(), nullptr, TRUE);
    UpdateWindow(handle_.get());
}

// Paints in list order the controls that have no window of their own and touch the dirty area.
// Moving the origin lets each control draw from 0, 0.
void TForm::PaintTo(HDC dc, const RECT& dirty) {
    for (const auto& control : controls_) {
        if (control->IsWindowed() || !control->Visible()) continue;
        RECT bounds = control->BoundsRect(), overlap;
        if (!IntersectRect(&overlap, &bounds, &dirty)) continue;
        // Restores the origin and clip region after each control. Without it the clip regions
        // would be intersected one with the next, and later controls would vanish.
        SavedDC saved(dc);
        SetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
        IntersectClipRect(dc, 0, 0, control->Width(), control->Height());
        TCanvas canvas(dc);
        control->Paint(canvas);
    }
}

// A control that holds the capture gets the message wherever the mouse is, so the coordinates it
// sees can be negative or beyond its size. A capture held by a control of another form does not
// count. False leaves the message to DefWindowProc.
bool TForm::DispatchMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TControl* target = GetCaptureControl();
    if (target && &target->Parent() != this) target = nullptr;
    if (!target) target = ControlAtPos(p);
    if (!target) return false;
    int x = p.x - target->Left(), y = p.y - target->Top();
    switch (message) {
    case WM_MOUSEMOVE:
        target->WMMouseMove(wParam, x, y);
        break;
    case WM_LBUTTONDOWN:
        target->WMLButtonDown(wParam, x, y);
        break;
    case WM_LBUTTONUP:
        target->WMLButtonUp(wParam, x, y);
        break;
    }
    return true;
}

// Asked both when an action is requested and when it is carried out, as any of these conditions
// can change in between.
bool TForm::AcceptsDefaultAction(const TControl& control) const {
    return !control.DefaultActionName().empty() && control.Visible() && control.Enabled() &&
           IsWindowVisible(handle_.get()) && IsWindowEnabled(handle_.get()) && !inDefaultAction_ &&
           !inputHeld_;
}

namespace {

bool IsInput(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST);
}

} // namespace

void TForm::HoldInput(bool held) {
    // Only the step from held to not held sets the time; releasing without a hold leaves the old
    // one alone.
    if (inputHeld_ && !held) heldUntil_ = GetTickCount();
    inputHeld_ = held;
}

// Input that was queued while the hold lasted arrives later, with the time it was queued.
bool TForm::InputHeld() const {
    // With the hold released at tick 1500, a click queued at 1000 gives -500 and is still held,
    // while one made at 1600 gives 100 and passes.
    return inputHeld_ || (heldUntil_ && LONG(GetMessageTime() - LONG(*heldUntil_)) <= 0);
}

// The click is posted and not run here, so the caller gets its answer before the action starts,
// however long a dialog opened by it stays up. True means only that the message was posted. It
// carries an index and no pointer, which the receiver can check against the list.
bool TForm::RequestDefaultAction(TControl& control) {
    auto found = std::find_if(controls_.begin(), controls_.end(),
                              [&](const auto& c) { return c.get() == &control; });
    if (found == controls_.end() || !AcceptsDefaultAction(control)) return false;
    return PostMessageA(handle_.get(), CM_DEFAULTACTION, WPARAM(found - controls_.begin()), 0);
}

// Asked again when the message arrives: a dialog may have disabled the window meanwhile, or a
// click run from here may still be going on in its message loop.
void TForm::PerformDefaultAction(size_t index) {
    if (index >= controls_.size() || !AcceptsDefaultAction(*controls_[index])) return;
    inDefaultAction_ = true;
    // Clears the flag on every way out, also when Click throws; otherwise one failed click would
    // block all later default actions.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inDefaultAction_};
    controls_[index]->Click();
}

void TForm::NotifyAccessible(const TControl& control, DWORD event) const {
    // Without a window there is nothing a client could have asked about, so changes during loading
    // stay silent.
    if (HandleAllocated())
        NotifyWinEvent(event, handle_.get(), OBJID_CLIENT, AccessibleChildId(control));
}

LRESULT TForm::AnswerGetObject(WPARAM wParam, LPARAM lParam) {
    // The object id is a LONG; 64-bit code gets it zero-extended.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT)
        return DefWindowProcA(handle_.get(), WM_GETOBJECT, wParam, lParam);
    // Made at the first request, so the form does not start COM for this purpose until a client
    // such as a screen reader asks. If none can be created, Windows gives its standard answer, and
    // the next request tries again.
    if (!accessible_) {
        Application().Com().Start();
        accessible_ = TFormAccessible::Create(*this);
    }
    if (!accessible_) return DefWindowProcA(handle_.get(), WM_GETOBJECT, wParam, lParam);
    return accessible_->Answer(wParam);
}

// Called on WM_DESTROY and from the destructor; the second call finds nothing to do. Clients may
// keep their references to the object longer than the form lives, so it is cut off from the form
// before the form lets go of it.
void TForm::DetachAccessible() {
    if (!accessible_) return;
    accessible_->Detach();
    accessible_.reset();
}

LRESULT TForm::WndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Held input is dropped, not kept for later: clicks made during the hold do nothing
    // afterwards.
    if (IsInput(message) && InputHeld()) return 0;
    switch (message) {
    case WM_GETOBJECT:
        return AnswerGetObject(wParam, lParam);
    case CM_DEFAULTACTION:
        // This message is outside the mouse and keyboard ranges tested above, so the hold is
        // checked here separately.
        if (!InputHeld()) PerformDefaultAction(wParam);
        return 0;
    case WM_DESTROY:
        DetachAccessible();
        break;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(wnd, &r);
        TCanvas(HDC(wParam)).FillRect(r, color_);
        // Nonzero tells Windows that the background is done.
        return 1;
    }
    case WM_PAINT: {
        PaintDC paint(wnd);
        PaintTo(paint.get(), paint.Area());
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (DispatchMouse(message, wParam, lParam)) return 0;
        break;
    // When another window takes the capture, the control of this form that held it must not go on
    // receiving mouse messages. If the capture goes to this same window, the holder stays.
    case WM_CAPTURECHANGED: {
        TControl* holder = GetCaptureControl();
        if (holder && &holder->Parent() == this && HWND(lParam) != wnd) SetCaptureControl(nullptr);
        break;
    }
    case WM_CANCELMODE: {
        TControl* holder = GetCaptureControl();
        if (holder && &holder->Parent() == this) holder->CMCancelMode();
        break;
    }
    case WM_CLOSE:
        Close();
        return 0;
    // Windows sends the new resolution in wParam and takes the answer through the SIZE; TRUE says
    // that it was filled in.
    case WM_GETDPISCALEDSIZE:
        *reinterpret_cast<SIZE*>(lParam) = DpiScaledSize(int(wParam));
        return TRUE;
    case WM_DPICHANGED:
        ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by Windows itself and have to be masked
        // off before comparing. Minimizing the main form is handed to the application as a whole;
        // other forms take the default way.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && Application().MainForm() == this) {
            Application().Minimize();
            return 0;
        }
        break;
    }
    return DefWindowProcA(wnd, message, wParam, lParam);
}

} // namespace vcl
