#include "display/screen_image.h"

#include <algorithm>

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
    screen.Fill(0xFFFFFF);
    auto windows = ce::windows::WindowManager::Instance().TopLevelWindows();
    // Bottom-most first, so that windows above are drawn over those below.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (!IsWindowVisible(window->handle) || window->minimized)
            continue;
        auto pixels = ce::windows::SurfaceOf(window->handle);
        if (!pixels)
            continue;
        // The window's rows, clipped to the screen.
        const int left = std::max<int>(window->rect.left, 0);
        const int right = std::min<int>(window->rect.left + pixels->Width(), screen.Width());
        const int top = std::max<int>(window->rect.top, 0);
        const int bottom = std::min<int>(window->rect.top + pixels->Height(), screen.Height());
        if (left >= right)
            continue;
        for (int y = top; y < bottom; ++y) {
            auto from = pixels->Row(y - window->rect.top)
                            .subspan(static_cast<std::size_t>(left - window->rect.left),
                                     static_cast<std::size_t>(right - left));
            std::copy(from.begin(), from.end(), screen.Row(y).begin() + left);
        }
    }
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
