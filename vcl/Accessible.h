// TFormAccessible: the Active Accessibility object of a form's client area. Screen readers and
// UI-automation clients find the windowless controls there, which have no windows of their own.
#pragma once

#include <oleacc.h>

#include <memory>
#include <vector>

namespace vcl {

class TControl;
class TControlParent;

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
// One counted reference to a COM object, given back when the owner goes.
template <class T> using ComPtr = std::unique_ptr<T, ComRelease>;

// The children of a form's client object in paint order: its windowless controls, which are
// simple elements numbered from 1, then the windowed controls whose windows exist and are
// shown, which are those windows' own objects.
std::vector<TControl*> AccessibleChildren(const TControlParent& form);
// A windowless control's child id in its form's client object.
long AccessibleChildId(const TControl& control);

// COM in the thread that makes it, once started. Without it Wine answers accessibility clients
// until the first window goes, and then fails in its own implicit COM teardown.
class ComApartment {
public:
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();
    void Start();

private:
    bool started_ = false;
};

class TFormAccessible final : public IAccessible {
public:
    // The new object holds one reference, the returned one; null when the system's COM or
    // accessibility libraries are missing, or its standard object of the client area cannot be
    // made (the form has no window). They are loaded at the first call: most runs are
    // never asked.
    static ComPtr<TFormAccessible> Create(TControlParent& form);
    TFormAccessible(const TFormAccessible&) = delete;
    TFormAccessible& operator=(const TFormAccessible&) = delete;

    // The answer to WM_GETOBJECT for the client area.
    LRESULT Answer(WPARAM wParam);
    // Cuts the object off its form when the window goes; clients that still hold it get errors.
    void Detach();

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                        UINT*) override;

    STDMETHODIMP get_accParent(IDispatch** parent) override;
    STDMETHODIMP get_accChildCount(long* count) override;
    STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override;
    STDMETHODIMP get_accName(VARIANT child, BSTR* name) override;
    STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override;
    STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override;
    STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override;
    STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override;
    STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override;
    STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    STDMETHODIMP get_accFocus(VARIANT* child) override;
    STDMETHODIMP get_accSelection(VARIANT* children) override;
    STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override;
    STDMETHODIMP accSelect(long flags, VARIANT child) override;
    STDMETHODIMP accLocation(long* left, long* top, long* width, long* height,
                             VARIANT child) override;
    STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override;
    STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override;
    STDMETHODIMP accDoDefaultAction(VARIANT child) override;
    STDMETHODIMP put_accName(VARIANT, BSTR) override;
    STDMETHODIMP put_accValue(VARIANT, BSTR) override;

private:
    TFormAccessible(TControlParent& form, ComPtr<IAccessible> standard);
    ~TFormAccessible() = default;

    // What a child id names: the client area itself, a windowless control, or a child window.
    struct Target {
        HRESULT error = S_OK;
        TControl* control = nullptr;
        ComPtr<IAccessible> window;
        bool Self() const { return !control && !window; }
    };
    Target Find(const VARIANT& child) const;
    template <class Ask, class Local>
    HRESULT Route(const VARIANT& child, Ask ask, Local local) const;
    HRESULT Child(long index, VARIANT* result) const;

    TControlParent* form_;
    // The system's own object of the client area answers for the area itself.
    ComPtr<IAccessible> standard_;
    ULONG references_ = 1;
};

} // namespace vcl
