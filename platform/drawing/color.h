// Conversions between COLORREF (0x00BBGGRR) and surface pixels (0x00RRGGBB),
// and the blend that antialiased text and alpha images share.
#pragma once

#include <cstdint>

#include "windef.h"

namespace ce::gdi {

using Pixel = std::uint32_t;

constexpr Pixel ToPixel(COLORREF color)
{
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

constexpr COLORREF ToColorRef(Pixel pixel)
{
    return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

// Mixes source over destination with a coverage of 0..255. Red and blue
// share one 32-bit multiply in separate 16-bit lanes; each lane is divided
// by 255 exactly, rounded.
constexpr Pixel Blend(Pixel destination, Pixel source, unsigned coverage)
{
    if (coverage >= 255)
        return source & 0xFFFFFFu;
    if (coverage == 0)
        return destination & 0xFFFFFFu;
    const unsigned inverse = 255 - coverage;
    auto divide = [](std::uint32_t lanes) {
        lanes += 0x00800080u;
        return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    const std::uint32_t redBlue = divide((source & 0xFF00FFu) * coverage + (destination & 0xFF00FFu) * inverse);
    const std::uint32_t green = divide(((source >> 8) & 0xFFu) * coverage + ((destination >> 8) & 0xFFu) * inverse);
    return redBlue | (green << 8);
}

} // namespace ce::gdi
