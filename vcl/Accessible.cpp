/*
 * Presents a form's client area to screen readers as one IAccessible object that joins three
 * sources: the system's standard object for the client area itself, the own objects of child
 * windows, and answers computed here for windowless controls. A child id is a position in
 * AccessibleChildren, worked out again at each call, and Find turns it into the source that Route
 * then asks. The COM functions are loaded at run time; Create yields null without them, so the
 * methods of an existing object use Ole() unchecked. Detach must come before the form goes, since
 * the object may outlive it in a client's hands.
 */
#include "Accessible.h"

#include "Controls.h"
#include "vcl/platform/SystemLibrary.h"

#include <algorithm>

namespace vcl {

namespace {

// What the layer calls of the system's COM and accessibility libraries.
struct OleFunctions {
    decltype(&CoInitializeEx) initialize;
    decltype(&CoUninitialize) uninitialize;
    decltype(&CoDisconnectObject) disconnect;
    decltype(&SysAllocStringLen) allocString;
    decltype(&CreateStdAccessibleObject) standardObject;
    decltype(&AccessibleObjectFromWindow) windowObject;
    decltype(&LresultFromObject) answer;

    // The functions are used all or none: after this one test no caller has to check a single
    // pointer.
    bool Complete() const {
        return initialize && uninitialize && disconnect && allocString && standardObject &&
               windowObject && answer;
    }
};

// The values are assigned by position, so their order must be that of the members of OleFunctions.
OleFunctions LoadOle() {
    return {
        SystemFunction<decltype(&CoInitializeEx)>("ole32.dll", "CoInitializeEx"),
        SystemFunction<decltype(&CoUninitialize)>("ole32.dll", "CoUninitialize"),
        SystemFunction<decltype(&CoDisconnectObject)>("ole32.dll", "CoDisconnectObject"),
        SystemFunction<decltype(&SysAllocStringLen)>("oleaut32.dll", "SysAllocStringLen"),
        SystemFunction<decltype(&CreateStdAccessibleObject)>("oleacc.dll",
                                                             "CreateStdAccessibleObject"),
        SystemFunction<decltype(&AccessibleObjectFromWindow)>("oleacc.dll",
                                                              "AccessibleObjectFromWindow"),
        SystemFunction<decltype(&LresultFromObject)>("oleacc.dll", "LresultFromObject"),
    };
}

// Loaded at the first use and unchanged after; null when a library or a function is missing.
const OleFunctions* Ole() {
    // A failed load is remembered as well: the answer stays null for the life of the process.
    static const OleFunctions functions = LoadOle();
    return functions.Complete() ? &functions : nullptr;
}

// VT_I4 is the form in which IAccessible passes child ids, roles and states alike.
VARIANT LongVariant(long id) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// The program's texts are code page 1252, whatever the system's ANSI code page.
HRESULT TextAnswer(const std::string& text, BSTR* result) {
    // An empty text leaves the result untouched, so callers set it to null beforehand.
    if (text.empty()) return S_FALSE;
    // The first call only measures. As the size is passed explicitly, the count has no terminating
    // null; SysAllocStringLen adds one itself. "Nein" gives 4 here, and the second call fills
    // exactly those 4 characters.
    int length = MultiByteToWideChar(1252, 0, text.data(), int(text.size()), nullptr, 0);
    *result = Ole()->allocString(nullptr, UINT(length));
    if (!*result) return E_OUTOFMEMORY;
    MultiByteToWideChar(1252, 0, text.data(), int(text.size()), *result, length);
    return S_OK;
}

// Only for a windowed control, because the cast is not checked. The result code is dropped: a
// failure shows as a null pointer, which callers must test.
ComPtr<IAccessible> WindowObject(TControl& control) {
    IAccessible* object = nullptr;
    Ole()->windowObject(static_cast<TWinControl&>(control).Handle(), DWORD(OBJID_WINDOW),
                        __uuidof(IAccessible), reinterpret_cast<void**>(&object));
    return ComPtr<IAccessible>(object);
}

// Bounds are relative to the parent's client area, while clients expect screen coordinates. The
// rectangle is mapped as two points: with the client area's corner at (100, 200), the bounds 10,
// 20, 60, 40 become 110, 220, 160, 240.
RECT ScreenBounds(const TControl& control) {
    RECT r = control.BoundsRect();
    MapWindowPoints(control.Parent().Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

// Every windowless control keeps its place (a hidden one is there, flagged invisible), so their
// ids never change. A window is a child only while it is shown: a hidden one (the file list that
// the removal fills) would show its contents to a screen reader and push the ids of the windows
// after it along.
std::vector<TControl*> AccessibleChildren(const TControlParent& form) {
    // Two passes give the windowless controls the lowest ids. With windowless A and B and windows
    // X and Y in that order, X hidden, the ids are A 1, B 2, Y 3; once X is shown it takes 3 and Y
    // moves to 4.
    std::vector<TControl*> children;
    for (const auto& control : form.Controls())
        if (!control->IsWindowed()) children.push_back(control.get());
    // The handle is tested before anything asks for it, so listing the children never touches a
    // window that has not been created.
    for (const auto& control : form.Controls())
        if (control->IsWindowed() && control->Visible() &&
            static_cast<TWinControl&>(*control).HandleAllocated())
            children.push_back(control.get());
    return children;
}

// Ids start at 1 because CHILDID_SELF is 0. A control that is no child at present, such as a
// hidden window, gets 0, which a client would take for the form itself.
long AccessibleChildId(const TControl& control) {
    auto children = AccessibleChildren(control.Parent());
    auto found = std::find(children.begin(), children.end(), &control);
    return found == children.end() ? CHILDID_SELF : long(found - children.begin()) + 1;
}

// COM wants each successful initialization undone once, on the same thread; started_ keeps a
// failed one from being undone.
ComApartment::~ComApartment() {
    if (started_) Ole()->uninitialize();
}

// S_FALSE, for a thread that already has this kind of apartment, is a success too and needs its
// own uninitialize. A thread set up for another threading model fails, and started_ stays false; a
// later call tries again.
void ComApartment::Start() {
    if (!started_ && Ole())
        started_ = SUCCEEDED(Ole()->initialize(nullptr, COINIT_APARTMENTTHREADED));
}

// The form is only pointed to, not owned; the system's object is owned until Detach.
TFormAccessible::TFormAccessible(TControlParent& form, ComPtr<IAccessible> standard)
    : form_(&form), standard_(std::move(standard)) {}

// Null means that the form has no object of its own to offer, so the caller must be ready for
// that.
ComPtr<TFormAccessible> TFormAccessible::Create(TControlParent& form) {
    if (!Ole()) return nullptr;
    // Every question about the client area itself goes to the system's object: without it there
    // is nothing to hand out.
    IAccessible* standard = nullptr;
    if (FAILED(Ole()->standardObject(form.Handle(), OBJID_CLIENT, __uuidof(IAccessible),
                                     reinterpret_cast<void**>(&standard))) ||
        !standard)
        return nullptr;
    // COM objects end themselves when their last reference goes (see Release).
    return ComPtr<TFormAccessible>(new TFormAccessible(form, ComPtr<IAccessible>(standard)));
}

// For WM_GETOBJECT: wParam is the one that came with the message, and the result is what the
// window procedure has to return.
LRESULT TFormAccessible::Answer(WPARAM wParam) {
    return Ole()->answer(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(this));
}

// form_ is cleared first, so a call that still arrives finds the object disconnected and does not
// reach the form or the released standard object. References held within this process are not
// dropped by this and may keep the object alive.
void TFormAccessible::Detach() {
    form_ = nullptr;
    standard_.reset();
    // Drops the references other processes hold through COM.
    Ole()->disconnect(static_cast<IAccessible*>(this), 0);
}

// One pointer serves the three interfaces because IAccessible derives from IDispatch and that from
// IUnknown. Other interfaces get null and E_NOINTERFACE.
STDMETHODIMP TFormAccessible::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible*>(this);
        // The pointer handed out carries a reference that the client must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TFormAccessible::AddRef() {
    return ++references_;
}

STDMETHODIMP_(ULONG) TFormAccessible::Release() {
    // The count is copied because the member no longer exists once the object has deleted itself.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// Clients use the IAccessible methods directly; there is no type library to dispatch through.
STDMETHODIMP TFormAccessible::GetTypeInfoCount(UINT* count) {
    // A count of 0 tells clients that there is no type information to ask for.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP TFormAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP TFormAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

STDMETHODIMP TFormAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) {
    return E_NOTIMPL;
}

// The outcome is an error, a window's object, a windowless control, or none of these, which means
// the form itself. The disconnected case comes first since the later steps need form_. With five
// children the ids 1 to 5 are valid and 3 means children[2]; 6 and -1 give E_INVALIDARG.
TFormAccessible::Target TFormAccessible::Find(const VARIANT& child) const {
    Target target;
    if (!form_) {
        target.error = RPC_E_DISCONNECTED;
    } else if (child.vt != VT_I4) {
        target.error = E_INVALIDARG;
    } else if (child.lVal != CHILDID_SELF) {
        auto children = AccessibleChildren(*form_);
        if (child.lVal < 1 || child.lVal > long(children.size())) {
            target.error = E_INVALIDARG;
        } else if (TControl* control = children[child.lVal - 1]; control->IsWindowed()) {
            target.window = WindowObject(*control);
            // A window may vanish or refuse to give its object; the error keeps that from being
            // read as the form itself.
            if (!target.window) target.error = E_FAIL;
        } else {
            target.control = control;
        }
    }
    return target;
}

// Takes a position from 0, not an id, and does not check it: callers make sure that it is in range
// and that form_ is set. A windowless control comes back as its id (position 1 as id 2), a window
// as an object.
HRESULT TFormAccessible::Child(long index, VARIANT* result) const {
    TControl* control = AccessibleChildren(*form_)[index];
    if (!control->IsWindowed()) {
        *result = LongVariant(index + 1);
        return S_OK;
    }
    ComPtr<IAccessible> window = WindowObject(*control);
    if (!window) return E_FAIL;
    result->vt = VT_DISPATCH;
    // release() hands the reference over to the client along with the pointer.
    result->pdispVal = window.release();
    return S_OK;
}

// Each question about a child goes to the system's object for the client area itself, to a child
// window's own object, or is answered here for a windowless control.
template <class Ask, class Local>
HRESULT TFormAccessible::Route(const VARIANT& child, Ask ask, Local local) const {
    // Callers clear their results before coming here, so an error leaves nothing undefined in
    // them.
    Target target = Find(child);
    if (FAILED(target.error)) return target.error;
    // The id is replaced because it counts only among this form's children: child 3 here is
    // CHILDID_SELF to its own window's object.
    if (target.window) return ask(target.window.get(), LongVariant(CHILDID_SELF));
    // Find has let only CHILDID_SELF through to this point, so the system's object receives an id
    // that it knows.
    if (!target.control) return ask(standard_.get(), child);
    return local(*target.control);
}

STDMETHODIMP TFormAccessible::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // standard_ is null after Detach, so form_ is tested before it is used; the same holds for the
    // focus and the selection.
    return form_ ? standard_->get_accParent(parent) : RPC_E_DISCONNECTED;
}

STDMETHODIMP TFormAccessible::get_accChildCount(long* count) {
    if (!count) return E_POINTER;
    *count = 0;
    // Hidden windowless controls are counted, hidden windows are not, in step with the ids that
    // Find accepts.
    if (!form_) return RPC_E_DISCONNECTED;
    *count = long(AccessibleChildren(*form_).size());
    return S_OK;
}

STDMETHODIMP TFormAccessible::get_accChild(VARIANT child, IDispatch** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    Target target = Find(child);
    if (FAILED(target.error)) return target.error;
    if (target.control) return S_FALSE; // a simple element, answered by this object
    // Neither a control nor a window was found, so the id was CHILDID_SELF, and the form is not
    // its own child.
    if (!target.window) return E_INVALIDARG;
    *object = target.window.release();
    return S_OK;
}

STDMETHODIMP TFormAccessible::get_accName(VARIANT child, BSTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accName(c, name); },
        [&](TControl& control) { return TextAnswer(control.AccessibleName(), name); });
}

// Windowless controls have no value to report; a child window answers with its own.
STDMETHODIMP TFormAccessible::get_accValue(VARIANT child, BSTR* value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accValue(c, value); },
        [](TControl&) { return DISP_E_MEMBERNOTFOUND; });
}

STDMETHODIMP TFormAccessible::get_accDescription(VARIANT child, BSTR* description) {
    if (!description) return E_POINTER;
    *description = nullptr;
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accDescription(c, description); },
        [](TControl&) { return S_FALSE; });
}

STDMETHODIMP TFormAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (!role) return E_POINTER;
    *role = VARIANT{};
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accRole(c, role); },
        [&](TControl& control) {
            *role = LongVariant(control.AccessibleRole());
            return S_OK;
        });
}

STDMETHODIMP TFormAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (!state) return E_POINTER;
    *state = VARIANT{};
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accState(c, state); },
        [&](TControl& control) {
            // The flags add up: a hidden and disabled control reports both, a visible and enabled
            // one 0.
            long flags = (control.Visible() ? 0 : STATE_SYSTEM_INVISIBLE) |
                         (control.Enabled() ? 0 : STATE_SYSTEM_UNAVAILABLE);
            *state = LongVariant(flags);
            return S_OK;
        });
}

STDMETHODIMP TFormAccessible::get_accHelp(VARIANT child, BSTR* help) {
    if (!help) return E_POINTER;
    *help = nullptr;
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accHelp(c, help); },
        [](TControl&) { return S_FALSE; });
}

STDMETHODIMP TFormAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
    if (!file || !topic) return E_POINTER;
    *file = nullptr;
    *topic = -1;
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accHelpTopic(file, c, topic); },
        [](TControl&) { return S_FALSE; });
}

// The controls have no accelerator keys.
STDMETHODIMP TFormAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accKeyboardShortcut(c, shortcut); },
        [](TControl&) { return S_FALSE; });
}

// No windowless control takes the focus or a selection: the system's object knows the rest.
STDMETHODIMP TFormAccessible::get_accFocus(VARIANT* child) {
    if (!child) return E_POINTER;
    *child = VARIANT{};
    return form_ ? standard_->get_accFocus(child) : RPC_E_DISCONNECTED;
}

STDMETHODIMP TFormAccessible::get_accSelection(VARIANT* children) {
    if (!children) return E_POINTER;
    *children = VARIANT{};
    return form_ ? standard_->get_accSelection(children) : RPC_E_DISCONNECTED;
}

// An empty action name gives S_FALSE with a null text, and accDoDefaultAction refuses the same
// controls, so the two methods agree on what can be pressed.
STDMETHODIMP TFormAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    if (!action) return E_POINTER;
    *action = nullptr;
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->get_accDefaultAction(c, action); },
        [&](TControl& control) { return TextAnswer(control.DefaultActionName(), action); });
}

// Focus and selection belong to windows here, so a request for a windowless control is refused.
STDMETHODIMP TFormAccessible::accSelect(long flags, VARIANT child) {
    return Route(
        child, [&](IAccessible* o, VARIANT c) { return o->accSelect(flags, c); },
        [](TControl&) { return DISP_E_MEMBERNOTFOUND; });
}

STDMETHODIMP TFormAccessible::accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    return Route(
        child,
        [&](IAccessible* o, VARIANT c) { return o->accLocation(left, top, width, height, c); },
        [&](TControl& control) {
            // Clients want a size, not the far corner: a left of 110 and a right of 160 give a
            // width of 50.
            RECT r = ScreenBounds(control);
            *left = r.left;
            *top = r.top;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        });
}

STDMETHODIMP TFormAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (!end) return E_POINTER;
    *end = VARIANT{};
    Target target = Find(start);
    if (FAILED(target.error)) return target.error;
    // form_ can be used without a test, because Find has already failed for a detached object.
    long count = long(AccessibleChildren(*form_).size());
    // The way down to the first or last child is answered here, since the system's object knows
    // nothing of the windowless controls; the way to the form's neighbours is left to it.
    if (target.Self()) {
        if (direction == NAVDIR_FIRSTCHILD) return count ? Child(0, end) : S_FALSE;
        if (direction == NAVDIR_LASTCHILD) return count ? Child(count - 1, end) : S_FALSE;
        return standard_->accNavigate(direction, start, end);
    }
    // Between the children in paint order; a child has no children of its own here.
    long index = start.lVal - 1;
    // From id 2 the index is 1, so next leads to position 2 (id 3) and previous to position 0 (id
    // 1). At either end S_FALSE is returned with an empty result, without wrapping round;
    // directions such as up or left are not supported.
    switch (direction) {
    case NAVDIR_NEXT:
        return index + 1 < count ? Child(index + 1, end) : S_FALSE;
    case NAVDIR_PREVIOUS:
        return index > 0 ? Child(index - 1, end) : S_FALSE;
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD:
        return S_FALSE;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

STDMETHODIMP TFormAccessible::accHitTest(long x, long y, VARIANT* child) {
    if (!child) return E_POINTER;
    *child = VARIANT{};
    if (!form_) return RPC_E_DISCONNECTED;
    POINT p{x, y};
    // The point comes in screen coordinates, while the controls' bounds are relative to the client
    // area.
    ScreenToClient(form_->Handle(), &p);
    RECT client;
    GetClientRect(form_->Handle(), &client);
    if (!PtInRect(&client, p)) return S_FALSE;
    // The child windows lie above the windowless controls, and later controls above earlier.
    auto children = AccessibleChildren(*form_);
    // Running backwards makes the topmost control win where several overlap.
    for (long i = long(children.size()) - 1; i >= 0; --i) {
        RECT bounds = children[i]->BoundsRect();
        // Hidden windowless controls keep their ids and their bounds, so without the visibility
        // test they would catch the point. A disabled control is still found.
        if (children[i]->Visible() && PtInRect(&bounds, p)) return Child(i, child);
    }
    *child = LongVariant(CHILDID_SELF);
    // A point in the client area but on no child belongs to the form itself.
    return S_OK;
}

STDMETHODIMP TFormAccessible::accDoDefaultAction(VARIANT child) {
    return Route(
        child, [](IAccessible* o, VARIANT c) { return o->accDoDefaultAction(c); },
        [&](TControl& control) {
            if (control.DefaultActionName().empty()) return DISP_E_MEMBERNOTFOUND;
            // form_ is still set here, since Route reaches this answer only after Find has
            // succeeded.
            return form_->RequestDefaultAction(control) ? S_OK : E_FAIL;
        });
}

// Names come from the captions and values from the controls; clients set neither.
STDMETHODIMP TFormAccessible::put_accName(VARIANT, BSTR) {
    return E_NOTIMPL;
}

// The id is not looked at, so the refusal holds for child windows too when they are addressed
// through this object.
STDMETHODIMP TFormAccessible::put_accValue(VARIANT, BSTR) {
    return E_NOTIMPL;
}

} // namespace vcl
