/*
 * Builds the picture of the screen by copying the shown windows' surfaces onto a white ground, and
 * writes that picture or a single window's surface as PNG. Windows come from the bottom up, so
 * where they overlap the upper one's pixels replace those below.
 */
#include "display/screen_image.h"

#include <algorithm>

#include "display/shown_windows.h"
#include "drawing/png_io.h"
#include "style/metrics.h"
#include "windows/painting.h"
#include "windows/window_manager.h"

namespace ce::display {

std::shared_ptr<gdi::Surface> ComposeScreen()
{
    auto screen = std::make_shared<gdi::Surface>(ce::style::kScreenWidth, ce::style::kScreenHeight);
    ComposeScreenInto(*screen);
    return screen;
}

void ComposeScreenInto(gdi::Surface& screen)
{
    // Clears what a reused surface held before, which would otherwise remain where no window lies.
    screen.Fill(0xFFFFFF);
    ForEachShownFromTheBottom([&](POINT origin, const std::shared_ptr<gdi::Surface>& pixels) {
        // The window's rows, clipped to the screen.
        const int left = std::max<int>(origin.x, 0);
        const int right = std::min<int>(origin.x + pixels->Width(), screen.Width());
        const int top = std::max<int>(origin.y, 0);
        const int bottom = std::min<int>(origin.y + pixels->Height(), screen.Height());
        // A window wholly beside the screen would give a negative width, which turns into a huge
        // size in the subspan below. One above or below it simply runs no rows.
        if (left >= right)
            return;
        for (int y = top; y < bottom; ++y) {
            // A window 100 wide at x -10 has left 0 and right 90: the copy skips its first 10
            // pixels and takes 90.
            auto from = pixels->Row(y - origin.y)
                            .subspan(static_cast<std::size_t>(left - origin.x), static_cast<std::size_t>(right - left));
            std::copy(from.begin(), from.end(), screen.Row(y).begin() + left);
        }
    });
}

bool WriteScreenPng(const std::filesystem::path& path)
{
    return gdi::WritePng(*ComposeScreen(), path);
}

bool WriteWindowPng(HWND topLevel, const std::filesystem::path& path)
{
    auto pixels = ce::windows::SurfaceOf(topLevel);
    // False when the window has no surface, as well as when writing fails.
    return pixels && gdi::WritePng(*pixels, path);
}

} // namespace ce::display
