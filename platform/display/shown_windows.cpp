/*
 * Reads the window manager's top-level windows in two ways: as a list of handles and places that
 * can be compared with an earlier one, and as a walk from the back of the list that hands each
 * window's surface to a painter.
 */
#include "display/shown_windows.h"

#include <cstring>

#include "windows/painting.h"
#include "windows/window_manager.h"

namespace ce::display {

bool Placed::operator==(const Placed& other) const
{
    // RECT is four LONGs without padding, so comparing bytes compares the fields.
    return window == other.window && std::memcmp(&rect, &other.rect, sizeof rect) == 0;
}

std::vector<Placed> ShownWindows()
{
    std::vector<Placed> shown;
    for (const auto& top : ce::windows::WindowManager::Instance().TopLevelWindows())
        if (!top->destroyed && !top->minimized && IsWindowVisible(top->handle))
            shown.push_back(Placed{top->handle, top->rect});
    return shown;
}

void ForEachShownFromTheBottom(
    const std::function<void(POINT origin, const std::shared_ptr<gdi::Surface>& pixels)>& visit)
{
    auto windows = ce::windows::WindowManager::Instance().TopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (!IsWindowVisible(window->handle) || window->minimized)
            continue;
        // A window without a surface is passed over here, though ShownWindows may list it.
        if (auto pixels = ce::windows::SurfaceOf(window->handle))
            visit(POINT{window->rect.left, window->rect.top}, pixels);
    }
}

} // namespace ce::display
