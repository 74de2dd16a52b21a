// A block of 32-bit pixels (0x00RRGGBB) that GDI draws into: a window's
// backing store or a bitmap's memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "drawing/color.h"
#include "drawing/text_record.h"
#include "windef.h"

namespace ce::gdi {

class Surface {
public:
    // Sizes below 1 become 1, so that a surface always has a pixel.
    Surface(int width, int height, Pixel fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    RECT Bounds() const { return RECT{0, 0, width_, height_}; }

    // Out-of-range reads give 0 and writes are ignored.
    Pixel At(int x, int y) const;
    void Set(int x, int y, Pixel pixel);

    // Rows are for callers that already clipped to the bounds.
    std::span<Pixel> Row(int y);
    std::span<const Pixel> Row(int y) const;
    std::span<const Pixel> Pixels() const { return pixels_; }

    void Fill(Pixel pixel);

    // The text painted into the surface, while text is recorded.
    TextRecord& Text() { return text_; }

private:
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
    TextRecord text_;
};

} // namespace ce::gdi
