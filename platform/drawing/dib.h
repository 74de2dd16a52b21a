// Device-independent bitmaps as resources hold them: a BITMAPINFOHEADER, a
// palette or colour masks, then rows of 1, 4, 8, 16, 24 or 32 bits per pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ce::gdi {

struct DibImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // top-down rows, 0xAARRGGBB
    bool hasAlpha = false;           // some pixel of a 32-bit image has non-zero alpha
    std::vector<std::uint8_t> mask;  // icons only: 1 where the AND mask is set
};

// A bitmap resource (a .bmp without its file header). Refuses truncated or
// unsupported data.
std::optional<DibImage> DecodeDib(std::span<const std::uint8_t> bytes);
// An icon or cursor image: a DIB of double height, the colour rows followed by
// the 1-bit AND mask.
std::optional<DibImage> DecodeIconDib(std::span<const std::uint8_t> bytes);

} // namespace ce::gdi
