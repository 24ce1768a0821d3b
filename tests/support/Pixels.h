// A 32-bit bitmap with a device context of its own, for drawing into and reading pixels back.
#pragma once

#include "vcl/platform/Handles.h"

#include <algorithm>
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
    RECT Whole() const { return {0, 0, width_, height_}; }
    // The bounding box of the pixels within area for which is(x, y) holds; its right and bottom
    // stay at -1 when there are none.
    template <class Predicate> RECT BoxWhere(const RECT& area, Predicate is) const {
        RECT box{area.right, area.bottom, -1, -1};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (is(x, y)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    RECT BoxOf(COLORREF color, const RECT& area) const {
        return BoxWhere(area, [&](int x, int y) { return Pixel(x, y) == color; });
    }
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
