// Where the handheld's screen sits in a native window of any size: at the
// largest whole scale that fits, centred, the margin around it the
// navigation bar's colour. Whole scales keep every device pixel a square
// block, so text stays as sharp as the handheld drew it and a native pixel
// maps back to exactly one device pixel.
#pragma once

#include "windef.h"

namespace ce::display {

struct ScreenPlacement {
    int scale = 1;
    int left = 0; // the screen's top-left corner in the window
    int top = 0;
    friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

// The largest whole scale (1 to the largest scale) whose screen fits in
// `width` by `height` pixels; 1 when not even that fits.
int LargestScaleWithin(int width, int height);
// The screen in a window's client area of this size.
ScreenPlacement PlaceScreen(int width, int height);
// A window pixel to the device pixel it shows (outside the screen for the
// margin).
POINT ToDevice(const ScreenPlacement& placement, int x, int y);

} // namespace ce::display
