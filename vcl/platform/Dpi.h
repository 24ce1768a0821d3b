// Display resolution: the pixels per inch of the monitors and of the windows on them, and window
// sizes that follow from it. Windows 8.1 and 10 tell the resolution per monitor through
// functions that Windows 7 lacks; they are looked up at run time, and where they are missing
// every answer is the system's resolution, as for a system-aware program.
#pragma once

#include <windows.h>

namespace vcl {

// The resolution the system scales everything to that knows no monitor of its own.
int SystemDpi();
// The effective resolution of a monitor.
int MonitorDpi(HMONITOR monitor);
// The resolution of a window: that of the monitor it lies on. Asked of the window itself where
// the system can (Windows 10), which needs no library loaded for it.
int WindowDpi(HWND wnd);
// The size of a window whose client area is clientWidth x clientHeight, with the frame of a
// resolution. Before Windows 10 the frame is the system's, the only one a window has there.
SIZE WindowSizeForDpi(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);
// Gives a window the client size, keeping its position. The frame is the one the window has
// now: at a resolution other than the system's only the window itself knows it. A minimized or
// maximized window keeps its size.
void SetClientSize(HWND wnd, int clientWidth, int clientHeight);

} // namespace vcl
