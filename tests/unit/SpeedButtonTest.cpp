// The speed button's image at the window's scale: its pixel art enlarged by a whole factor,
// enabled or not.
#include "support/Pixels.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class TButtonForm : public vcl::TForm {
public:
    TButtonForm() : TForm("TButtonForm") {}
};

// A button of the size given, without caption, with the green lamp's strip (normal and disabled
// image) or without an image, laid out at multiplier / divisor of its design.
std::unique_ptr<TButtonForm> ButtonForm(int size, bool glyph, bool enabled, int multiplier,
                                        int divisor) {
    auto form = std::make_unique<TButtonForm>();
    std::string s = std::to_string(size);
    form->LoadFromDescription(vcl::ParseFormDescription(
        "object F: TButtonForm\n  ClientWidth = 200\n  ClientHeight = 200\n"
        "  object B: TSpeedButton\n    Width = " +
        s + "\n    Height = " + s + "\n    Enabled = " + (enabled ? "True" : "False") +
        (glyph ? "\n    Glyph = 'LAMPGREEN'\n    NumGlyphs = 2" : "") + "\n  end\nend\n"));
    form->ScaleBy(multiplier, divisor);
    return form;
}

class Painted : public fixture::PixelBuffer {
public:
    explicit Painted(TButtonForm& form) : PixelBuffer(form.ClientWidth(), form.ClientHeight()) {
        form.PaintTo(Dc(), RECT{0, 0, Width(), Height()});
    }
};

// The strip as the program's resources hold it, 16 pixels a side for each image.
class Strip {
public:
    Strip()
        : bitmap_(static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "LAMPGREEN",
                                                  IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))),
          dc_(CreateCompatibleDC(nullptr)), selected_(dc_.get(), bitmap_.get()) {}
    // CLR_INVALID where the image is transparent.
    COLORREF Pixel(int image, int x, int y) const {
        COLORREF c = GetPixel(dc_.get(), image * 16 + x, y);
        return c == GetPixel(dc_.get(), 0, 15) ? CLR_INVALID : c;
    }

private:
    vcl::UniqueBitmap bitmap_;
    vcl::UniqueMemoryDC dc_;
    vcl::SelectedObject selected_;
};

} // namespace

TEST(SpeedButton, ImageIsEnlargedPixelForPixelByAWholeFactor) {
    const struct {
        int size, multiplier, divisor;
        int factor;
    } cases[] = {
        {50, 1, 1, 1}, {50, 3, 2, 2}, {50, 2, 1, 2},
        {50, 5, 2, 3}, {20, 3, 2, 1}, // two times would not fit within the button's edges
    };
    Strip strip;
    for (const auto& c : cases)
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(std::to_string(c.size) + " pixels at " + std::to_string(c.multiplier) +
                         "/" + std::to_string(c.divisor) + (enabled ? ", enabled" : ", disabled"));
            auto withImage = ButtonForm(c.size, true, enabled, c.multiplier, c.divisor);
            auto without = ButtonForm(c.size, false, enabled, c.multiplier, c.divisor);
            Painted image(*withImage), plain(*without);
            // Where the image was drawn: the pixels in which the two paintings differ.
            RECT drawn = image.BoxWhere(image.Whole(), [&](int x, int y) {
                return image.Pixel(x, y) != plain.Pixel(x, y);
            });
            ASSERT_EQ(drawn.right - drawn.left, 16 * c.factor);
            ASSERT_EQ(drawn.bottom - drawn.top, 16 * c.factor);
            int mismatches = 0;
            for (int y = drawn.top; y < drawn.bottom; ++y)
                for (int x = drawn.left; x < drawn.right; ++x) {
                    COLORREF art = strip.Pixel(enabled ? 0 : 1, (x - drawn.left) / c.factor,
                                               (y - drawn.top) / c.factor);
                    mismatches +=
                        image.Pixel(x, y) != (art == CLR_INVALID ? plain.Pixel(x, y) : art);
                }
            EXPECT_EQ(mismatches, 0) << "pixels that are not the art's, each a square";
        }
}
