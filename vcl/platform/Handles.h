// Owners for Win32 handles: each closes its handle when it goes out of scope.
#pragma once

#include <windows.h>

#include <utility>

namespace vcl {

template <class Handle, class Closer> class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : handle_(h) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{} && handle_ != Closer::invalid(); }
    Handle release() { return std::exchange(handle_, Handle{}); }
    void reset(Handle h = Handle{}) {
        Handle old = std::exchange(handle_, h);
        if (old != Handle{} && old != Closer::invalid()) Closer::close(old);
    }

private:
    Handle handle_{};
};

struct WindowCloser {
    static HWND invalid() { return nullptr; }
    static void close(HWND h) { DestroyWindow(h); }
};
template <class Gdi> struct GdiObjectCloser {
    static Gdi invalid() { return nullptr; }
    static void close(Gdi h) { DeleteObject(h); }
};
struct KeyCloser {
    static HKEY invalid() { return nullptr; }
    static void close(HKEY h) { RegCloseKey(h); }
};
struct FindCloser {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { FindClose(h); }
};
// A search of the system's volumes, from FindFirstVolume.
struct FindVolumeCloser {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { FindVolumeClose(h); }
};
struct FileCloser {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};
// Processes, threads and other kernel objects, whose "no handle" is null.
struct KernelObjectCloser {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { CloseHandle(h); }
};
// Memory the system allocated and the caller frees with LocalFree.
struct LocalMemoryCloser {
    static HLOCAL invalid() { return nullptr; }
    static void close(HLOCAL h) { LocalFree(h); }
};
// A private object namespace, from CreatePrivateNamespace or OpenPrivateNamespace.
struct PrivateNamespaceCloser {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { ClosePrivateNamespace(h, 0); }
};
struct BoundaryDescriptorCloser {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { DeleteBoundaryDescriptor(h); }
};
struct MemoryDCCloser {
    static HDC invalid() { return nullptr; }
    static void close(HDC h) { DeleteDC(h); }
};

using UniqueWindow = UniqueHandle<HWND, WindowCloser>;
using UniqueFont = UniqueHandle<HFONT, GdiObjectCloser<HFONT>>;
using UniqueBrush = UniqueHandle<HBRUSH, GdiObjectCloser<HBRUSH>>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectCloser<HBITMAP>>;
using UniqueKey = UniqueHandle<HKEY, KeyCloser>;
using UniqueFind = UniqueHandle<HANDLE, FindCloser>;
using UniqueFindVolume = UniqueHandle<HANDLE, FindVolumeCloser>;
using UniqueFile = UniqueHandle<HANDLE, FileCloser>;
using UniqueKernelObject = UniqueHandle<HANDLE, KernelObjectCloser>;
using UniqueMemoryDC = UniqueHandle<HDC, MemoryDCCloser>;
using UniqueLocalMemory = UniqueHandle<HLOCAL, LocalMemoryCloser>;
using UniquePrivateNamespace = UniqueHandle<HANDLE, PrivateNamespaceCloser>;
using UniqueBoundaryDescriptor = UniqueHandle<HANDLE, BoundaryDescriptorCloser>;

// A window's device context from GetDC, released again on scope exit.
class WindowDC {
public:
    explicit WindowDC(HWND wnd) : wnd_(wnd), dc_(GetDC(wnd)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() { ReleaseDC(wnd_, dc_); }
    HDC get() const { return dc_; }

private:
    HWND wnd_;
    HDC dc_;
};

// A window's painting between BeginPaint and EndPaint; the paint ends on scope exit, also when
// the painting raises.
class PaintDC {
public:
    explicit PaintDC(HWND wnd) : wnd_(wnd), dc_(BeginPaint(wnd, &paint_)) {}
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC() { EndPaint(wnd_, &paint_); }
    HDC get() const { return dc_; }
    const RECT& Area() const { return paint_.rcPaint; }

private:
    HWND wnd_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Selects an object into a DC and selects the previous one back on scope exit.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ obj) : dc_(dc), previous_(SelectObject(dc, obj)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { SelectObject(dc_, previous_); }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Saves a DC's state (origin, clipping, selections) and restores it on scope exit.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), id_(SaveDC(dc)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    ~SavedDC() { RestoreDC(dc_, id_); }

private:
    HDC dc_;
    int id_;
};

} // namespace vcl
