// A 32-bit bitmap with a device context of its own, for drawing into and reading pixels back.
#pragma once

#include "vcl/platform/Handles.h"

#include <string>

namespace fixture {

class PixelBuffer {
public:
    PixelBuffer(int width, int height);
    HDC Dc() const { return dc_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // What has been drawn so far; CLR_INVALID outside the buffer.
    COLORREF Pixel(int x, int y) const;
    // Writes a bottom-up 24-bit BMP file.
    bool Save(const std::string& path) const;

private:
    int width_;
    int height_;
    void* bits_ = nullptr;
    vcl::UniqueMemoryDC dc_;
    vcl::UniqueBitmap bitmap_;
    vcl::SelectedObject selected_;
};

} // namespace fixture
