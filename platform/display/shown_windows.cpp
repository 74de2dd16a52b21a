/*
 * Walks the top-level windows, passing over hidden and minimised ones. One walk lists handles with
 * rectangles, so that a moved, added or restacked window makes two lists differ; the other hands
 * out surfaces for drawing.
 */
#include "display/shown_windows.h"

#include <cstring>

#include "windows/painting.h"
#include "windows/window_queries.h"

namespace ce::display {

bool Placed::operator==(const Placed& other) const
{
    // RECT is four LONGs without padding, so equal bytes mean equal coordinates.
    return window == other.window && std::memcmp(&rect, &other.rect, sizeof rect) == 0;
}

std::vector<Placed> ShownWindows()
{
    std::vector<Placed> shown;
    for (HWND top : ce::windows::TopLevelWindowHandles()) {
        RECT rect{};
        if (!ce::windows::IsDestroyed(top) && !ce::windows::IsMinimized(top) && IsWindowVisible(top) &&
            GetWindowRect(top, &rect))
            shown.push_back(Placed{top, rect});
    }
    return shown;
}

void ForEachShownFromTheBottom(
    const std::function<void(POINT origin, const std::shared_ptr<gdi::Surface>& pixels)>& visit)
{
    auto windows = ce::windows::TopLevelWindowHandles();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        HWND window = *it;
        RECT rect{};
        if (!IsWindowVisible(window) || ce::windows::IsMinimized(window) || !GetWindowRect(window, &rect))
            continue;
        // The shared pointer held here keeps the pixels alive throughout the visit.
        if (auto pixels = ce::windows::SurfaceOf(window))
            visit(POINT{rect.left, rect.top}, pixels);
    }
}

} // namespace ce::display
