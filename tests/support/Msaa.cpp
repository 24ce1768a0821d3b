/*
 * Asks a window for its accessible client object and reads names and numeric properties from it,
 * turning COM's BSTR and VARIANT into plain C++ values. A call that yields nothing shows as an
 * empty string or -1, not as an error.
 */
#include "Msaa.h"

namespace fixture {

vcl::ComPtr<IAccessible> ClientObject(HWND wnd) {
    IAccessible* object = nullptr;
    AccessibleObjectFromWindow(wnd, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void**>(&object));
    return vcl::ComPtr<IAccessible>(object);
}

VARIANT ChildId(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::string TakeAnsi(BSTR text) {
    std::string result;
    if (!text) return result;
    // With -1 as input length the count includes the NUL: "OK" gives 3, and the string keeps 2.
    int length = WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr);
    result.resize(length > 0 ? length - 1 : 0);
    WideCharToMultiByte(1252, 0, text, -1, result.data(), length, nullptr, nullptr);
    SysFreeString(text);
    return result;
}

std::string Name(IAccessible* object, long id) {
    BSTR name = nullptr;
    object->get_accName(ChildId(id), &name);
    return TakeAnsi(name);
}

long LongOf(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), IAccessible* object,
            long id) {
    VARIANT v;
    VariantInit(&v);
    (object->*get)(ChildId(id), &v);
    return v.vt == VT_I4 ? v.lVal : -1;
}

} // namespace fixture
