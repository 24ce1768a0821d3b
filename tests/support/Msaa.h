// Reading windows through Active Accessibility, as screen readers do, for tests.
#pragma once

#include "vcl/Accessible.h"

#include <oleacc.h>

#include <string>

namespace fixture {

// COM for this thread while it exists.
class ComThread {
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComThread() { CoUninitialize(); }
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;
};

// A window's client object; empty when the window gives none.
vcl::ComPtr<IAccessible> ClientObject(HWND wnd);
// A child id as the accessible objects take it.
VARIANT ChildId(long id);
// A text in code page 1252; frees the BSTR.
std::string TakeAnsi(BSTR text);

std::string Name(IAccessible* object, long id);
// A property given as a VT_I4 (role, state), -1 when it comes as anything else.
long LongOf(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), IAccessible* object,
            long id);

} // namespace fixture
