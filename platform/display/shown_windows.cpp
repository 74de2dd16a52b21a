#include "display/shown_windows.h"

#include <cstring>

#include "windows/window_manager.h"

namespace ce::display {

bool Placed::operator==(const Placed& other) const
{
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

} // namespace ce::display
