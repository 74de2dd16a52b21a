#include "display/screen_image.h"

#include <algorithm>

#include "drawing/png_io.h"
#include "style/metrics.h"
#include "windows/painting.h"
#include "windows/window_manager.h"

namespace ce::display {

std::shared_ptr<gdi::Surface> ComposeScreen()
{
    auto screen = std::make_shared<gdi::Surface>(ce::style::kScreenWidth, ce::style::kScreenHeight, 0xFFFFFF);
    auto windows = ce::windows::WindowManager::Instance().TopLevelWindows();
    // Bottom-most first, so that windows above are drawn over those below.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (!IsWindowVisible(window->handle) || window->minimized)
            continue;
        auto pixels = ce::windows::SurfaceOf(window->handle);
        if (!pixels)
            continue;
        for (int y = 0; y < pixels->Height(); ++y)
            for (int x = 0; x < pixels->Width(); ++x)
                screen->Set(window->rect.left + x, window->rect.top + y, pixels->At(x, y));
    }
    return screen;
}

bool WriteScreenPng(const std::filesystem::path& path)
{
    return gdi::WritePng(*ComposeScreen(), path);
}

bool WriteWindowPng(HWND topLevel, const std::filesystem::path& path)
{
    auto pixels = ce::windows::SurfaceOf(topLevel);
    return pixels && gdi::WritePng(*pixels, path);
}

} // namespace ce::display
