/*
 * Fits the screen into a window size and maps window points back to device pixels. A point needs
 * the placement in force for the window it came from.
 */
#include "display/screen_placement.h"

#include <algorithm>

#include "display/display_variables.h"
#include "style/metrics.h"

namespace ce::display {

int LargestScaleWithin(int width, int height)
{
    int fits = std::min(width / style::kScreenWidth, height / style::kScreenHeight);
    return std::clamp(fits, kSmallestScale, kLargestScale);
}

ScreenPlacement PlaceScreen(int width, int height)
{
    int scale = LargestScaleWithin(width, height);
    // In a window smaller than the screen the offset stays 0, so the cut falls right and below.
    return ScreenPlacement{scale, std::max(0, (width - style::kScreenWidth * scale) / 2),
                           std::max(0, (height - style::kScreenHeight * scale) / 2)};
}

POINT ToDevice(const ScreenPlacement& placement, int x, int y)
{
    int scale = placement.scale;
    // Rounded down, also left of and above the screen.
    auto down = [scale](int value) { return value >= 0 ? value / scale : -((-value + scale - 1) / scale); };
    // At scale 2, -1 maps to -1; plain division would give 0, a pixel on the screen.
    return POINT{down(x - placement.left), down(y - placement.top)};
}

} // namespace ce::display
