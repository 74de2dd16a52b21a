/*
 * Writes the screen into an SDL framebuffer as whole pixel blocks, and fills the strips around it.
 * Copy and margin work from the same placement, so they meet without overlapping. CopyScaled
 * writes to the pixels directly, so a surface that needs locking must be locked by the caller.
 */
#include "display/scaled_copy.h"

#include <algorithm>
#include <cstring>

#include "style/metrics.h"

namespace ce::display {

std::optional<SDL_Rect> CopyScaled(const gdi::Surface& screen, const RECT& band, const ScreenPlacement& placement,
                                   SDL_Surface* to, std::vector<std::uint32_t>& row)
{
    const int scale = placement.scale;
    // In the screen's scaled pixels; the window's are these plus the offset.
    int left = static_cast<int>(band.left) * scale;
    int top = static_cast<int>(band.top) * scale;
    // Only the far edges are cut: at scale 1 and offset 0, a band ending at 240 stops at 200 in a
    // target 200 wide.
    int right = std::min(static_cast<int>(band.right) * scale, to->w - placement.left);
    int bottom = std::min(static_cast<int>(band.bottom) * scale, to->h - placement.top);
    if (left >= right || top >= bottom)
        return std::nullopt;
    int width = right - left;
    row.resize(static_cast<std::size_t>(width));
    // These two formats keep red, green and blue in the same bits as the source, so the bytes go
    // over unconverted.
    bool direct = to->format->format == SDL_PIXELFORMAT_RGB888 || to->format->format == SDL_PIXELFORMAT_ARGB8888;
    for (int y = top; y < bottom; ++y) {
        // A scaled row is made once and copied to the rows below it.
        if (y == top || y % scale == 0) {
            // At scale 3, rows 6, 7 and 8 all show device row 2, and row is built only at 6.
            auto source = screen.Row(y / scale);
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x)] = source[static_cast<std::size_t>((left + x) / scale)];
        }
        // The pitch is in bytes and may exceed the visible width, so lines are found through it.
        auto* line = static_cast<std::uint8_t*>(to->pixels) + static_cast<std::size_t>(y + placement.top) * to->pitch;
        std::size_t column = static_cast<std::size_t>(left + placement.left);
        if (direct)
            std::memcpy(line + column * 4, row.data(), row.size() * 4);
        else
            SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, row.data(), width * 4, to->format->format,
                              line + column * to->format->BytesPerPixel, to->pitch);
    }
    return SDL_Rect{left + placement.left, top + placement.top, width, bottom - top};
}

void FillMargin(const ScreenPlacement& placement, std::uint32_t color, SDL_Surface* to)
{
    const Uint32 pixel = SDL_MapRGB(to->format, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    const int right = placement.left + style::kScreenWidth * placement.scale;
    const int bottom = placement.top + style::kScreenHeight * placement.scale;
    // Top and bottom take the full width and the sides only the height between. A 480 by 640
    // picture in 500 by 700 leaves 30 rows above and below and 10 columns each side.
    const SDL_Rect sides[] = {
        {0, 0, to->w, placement.top},
        {0, bottom, to->w, to->h - bottom},
        {0, placement.top, placement.left, bottom - placement.top},
        {right, placement.top, to->w - right, bottom - placement.top},
    };
    // A side without margin has a size of zero or less.
    for (const SDL_Rect& side : sides)
        if (side.w > 0 && side.h > 0)
            SDL_FillRect(to, &side, pixel);
}

} // namespace ce::display
