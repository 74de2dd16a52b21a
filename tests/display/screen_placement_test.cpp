// Where the screen sits in a native window of any size, and where a native
// pixel lands on it.
#include <gtest/gtest.h>

#include "display/screen_placement.h"

namespace {

using ce::display::PlaceScreen;
using ce::display::ScreenPlacement;
using ce::display::ToDevice;

struct Window {
    int width, height;
    ScreenPlacement placed;
};

TEST(ScreenPlacement, TheLargestWholeScaleThatFitsCentred)
{
    const Window windows[] = {
        {240, 320, {1, 0, 0}},       {480, 640, {2, 0, 0}}, {700, 500, {1, 230, 90}}, // too low for scale 2
        {1280, 870, {2, 400, 115}},                                                   // maximised on 1280 by 900
        {481, 641, {2, 0, 0}},       // an odd pixel stays on the right and bottom
        {2400, 3200, {8, 240, 320}}, // no scale beyond the largest
        {100, 100, {1, 0, 0}},       // smaller than the screen: cut, never shrunk
        {1920, 2560, {8, 0, 0}},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(std::to_string(window.width) + " by " + std::to_string(window.height));
        EXPECT_EQ(PlaceScreen(window.width, window.height), window.placed);
    }
}

TEST(ScreenPlacement, NativePixelsMapBackThroughTheScaleAndTheOffset)
{
    const ScreenPlacement placed{3, 100, 40};
    const struct {
        int x, y;
        POINT device;
    } pixels[] = {
        {100, 40, {0, 0}},  {102, 42, {0, 0}},  {103, 43, {1, 1}},  {100 + 719, 40 + 959, {239, 319}},
        {99, 39, {-1, -1}}, {97, 37, {-1, -1}}, {96, 36, {-2, -2}}, {100 + 720, 40 + 960, {240, 320}},
    };
    for (const auto& pixel : pixels) {
        SCOPED_TRACE(std::to_string(pixel.x) + ", " + std::to_string(pixel.y));
        POINT device = ToDevice(placed, pixel.x, pixel.y);
        EXPECT_EQ(device.x, pixel.device.x);
        EXPECT_EQ(device.y, pixel.device.y);
    }
}

} // namespace
