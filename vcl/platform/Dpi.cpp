/*
 * Answers from the most specific source that works: WindowDpi falls back to MonitorDpi, and that
 * to SystemDpi. Functions that the system may lack are looked up on first use and kept in local
 * statics, null when missing. Of the two functions for sizes, one computes the frame from styles,
 * the other measures it on an existing window.
 */
#include "Dpi.h"

#include "Handles.h"
#include "SystemLibrary.h"

#include <shellscalingapi.h>

namespace vcl {

int SystemDpi() {
    return GetDeviceCaps(WindowDC(nullptr).get(), LOGPIXELSY);
}

int MonitorDpi(HMONITOR monitor) {
    using GetForMonitor = decltype(&GetDpiForMonitor);
    static const auto getForMonitor =
        SystemFunction<GetForMonitor>("shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (monitor && getForMonitor && SUCCEEDED(getForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)))
        return int(y);
    return SystemDpi();
}

int WindowDpi(HWND wnd) {
    using ForWindow = decltype(&GetDpiForWindow);
    static const auto forWindow = SystemFunction<ForWindow>("user32.dll", "GetDpiForWindow");
    // Zero stands for a missing function as well as for a failed call, so both take the fallback.
    UINT dpi = forWindow ? forWindow(wnd) : 0;
    return dpi ? int(dpi) : MonitorDpi(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST));
}

SIZE WindowSizeForDpi(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
    using AdjustForDpi = decltype(&AdjustWindowRectExForDpi);
    static const auto adjust =
        SystemFunction<AdjustForDpi>("user32.dll", "AdjustWindowRectExForDpi");
    RECT r{0, 0, clientWidth, clientHeight};
    if (!adjust || !adjust(&r, style, FALSE, exStyle, UINT(dpi)))
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return {r.right - r.left, r.bottom - r.top};
}

void SetClientSize(HWND wnd, int clientWidth, int clientHeight) {
    if (IsIconic(wnd) || IsZoomed(wnd)) return;
    RECT window, client;
    GetWindowRect(wnd, &window);
    GetClientRect(wnd, &client);
    if (client.right == clientWidth && client.bottom == clientHeight) return;
    // A client rectangle starts at 0,0, so its right is its width: a window 816 wide with a client
    // of 800 has 16 of frame, and a wanted 1000 becomes 1016.
    int frameWidth = (window.right - window.left) - client.right;
    int frameHeight = (window.bottom - window.top) - client.bottom;
    SetWindowPos(wnd, nullptr, 0, 0, clientWidth + frameWidth, clientHeight + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace vcl
