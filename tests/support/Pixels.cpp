/*
 * Lets tests draw through a memory device context into a 32-bit bitmap and reads the result
 * straight from the bitmap's memory. Save goes through Pixel as well, so a file shows the same
 * colours that a test compares.
 */
#include "Pixels.h"

#include <fstream>
#include <vector>

namespace fixture {

namespace {

HBITMAP CreateTopDownBitmap(int width, int height, void** bits) {
    // The negative height puts the top row first in memory, so Pixel can index by y * width + x.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

} // namespace

PixelBuffer::PixelBuffer(int width, int height)
    : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)),
      bitmap_(CreateTopDownBitmap(width, height, &bits_)), selected_(dc_.get(), bitmap_.get()) {}

COLORREF PixelBuffer::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !bits_) return CLR_INVALID;
    // GDI may still hold drawing calls in a batch; the memory is current only after the flush.
    GdiFlush();
    const BYTE* p = static_cast<const BYTE*>(bits_) + (size_t(y) * width_ + x) * 4;
    return RGB(p[2], p[1], p[0]);
}

bool PixelBuffer::Save(const std::string& path) const {
    // BMP rows fill whole groups of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    int rowSize = (width_ * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{
        sizeof header, width_, height_, 1, 24, BI_RGB, DWORD(rowSize * height_), 0, 0, 0, 0};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    std::vector<char> row(rowSize, 0);
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < width_; ++x) {
            COLORREF c = Pixel(x, y);
            row[x * 3] = char(GetBValue(c));
            row[x * 3 + 1] = char(GetGValue(c));
            row[x * 3 + 2] = char(GetRValue(c));
        }
        out.write(row.data(), rowSize);
    }
    return bool(out);
}

} // namespace fixture
