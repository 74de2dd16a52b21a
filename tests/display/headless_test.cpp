/*
 * Stacks two overlapping filled windows on the headless display and checks by sample pixels that
 * one window's own picture, the whole screen's picture and the screen after restacking show the
 * right colours.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "display/display.h"
#include "display/screen_image.h"
#include "drawing/png_io.h"
#include "support/filled_window.h"

namespace {

TEST(HeadlessDisplay, WindowsReachPngsInZOrder)
{
    setenv("CE_DISPLAY", "headless", 1);
    ce::display::Shutdown();
    HWND below = MakeFilledWindow({0, 26, 240, 320}, RGB(0, 0, 255));
    // The edges are left, top, right, bottom, so this is 100 by 60 pixels and lies wholly inside
    // the blue window; screen point (30, 50) is in both.
    HWND above = MakeFilledWindow({20, 40, 120, 100}, RGB(255, 0, 0));
    PumpUntilIdle();
    EXPECT_STREQ(ce::display::Active().Name(), "headless");

    auto path = std::filesystem::temp_directory_path() / "headless-window.png";
    ASSERT_TRUE(ce::display::WriteWindowPng(above, path));
    auto window = ce::gdi::ReadPng(path);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Width(), 100);
    EXPECT_EQ(window->Height(), 60);
    EXPECT_EQ(window->At(50, 30), 0xFF0000u);

    // This reuses the path, so the window's picture has to be read before here.
    ASSERT_TRUE(ce::display::WriteScreenPng(path));
    auto screen = ce::gdi::ReadPng(path);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->Width(), 240);
    EXPECT_EQ(screen->Height(), 320);
    EXPECT_EQ(screen->At(30, 50), 0xFF0000u) << "the window above covers the one below";
    EXPECT_EQ(screen->At(200, 200), 0x0000FFu);
    // Row 5 is above the blue window's top edge at 26.
    EXPECT_EQ(screen->At(5, 5), 0xFFFFFFu) << "no window there";

    SetForegroundWindow(below);
    EXPECT_EQ(ce::display::ComposeScreen()->At(30, 50), 0x0000FFu) << "bringing a window forward restacks";
    std::filesystem::remove(path);
    DestroyWindow(above);
    DestroyWindow(below);
}

} // namespace
