/*
 * Enlarges a band of the screen by a whole number straight into the framebuffer's memory,
 * converting pixels only when the formats differ. The caller locks the surface where needed and
 * passes the returned rectangle on to be shown.
 */
#include "display/scaled_copy.h"

#include <algorithm>
#include <cstring>

namespace ce::display {

std::optional<SDL_Rect> CopyScaled(const gdi::Surface& screen, const RECT& band, int scale, SDL_Surface* to,
                                   std::vector<std::uint32_t>& row)
{
    int left = static_cast<int>(band.left) * scale;
    int top = static_cast<int>(band.top) * scale;
    // Clipped to the framebuffer at the right and bottom only, so a band must not start below
    // zero. At scale 3, rows 10 to 12 (exclusive) become 30 to 36, or 30 to 34 in a framebuffer 34
    // rows high.
    int right = std::min(static_cast<int>(band.right) * scale, to->w);
    int bottom = std::min(static_cast<int>(band.bottom) * scale, to->h);
    if (left >= right || top >= bottom)
        return std::nullopt;
    int width = right - left;
    row.resize(static_cast<std::size_t>(width));
    // Both formats hold a pixel as the row does, in four bytes with the colours in the same
    // places, so the bytes can be copied as they are.
    bool direct = to->format->format == SDL_PIXELFORMAT_RGB888 || to->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int y = top; y < bottom; ++y) {
        // A scaled row is made once and copied to the rows below it.
        if (y == top || y % scale == 0) {
            auto source = screen.Row(y / scale);
            // At scale 3 with left 6, x from 0 to 2 reads column 2, and x 3 moves on to column 3.
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x)] = source[static_cast<std::size_t>((left + x) / scale)];
        }
        auto* line = static_cast<std::uint8_t*>(to->pixels) + static_cast<std::size_t>(y) * to->pitch;
        if (direct)
            std::memcpy(line + static_cast<std::size_t>(left) * 4, row.data(), row.size() * 4);
        else
            SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, row.data(), width * 4, to->format->format,
                              line + static_cast<std::size_t>(left) * to->format->BytesPerPixel, to->pitch);
    }
    return SDL_Rect{left, top, width, bottom - top};
}

} // namespace ce::display
