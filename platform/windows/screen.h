#pragma once

#include "windef.h"

namespace ce::windows {

// The handheld's screen: a navigation bar along the top, the application
// area, and a menu bar along the bottom when a program makes one.
inline constexpr int kScreenWidth = 240;
inline constexpr int kScreenHeight = 320;
inline constexpr int kNavigationBarHeight = 26;
inline constexpr int kMenuBarHeight = 26;
inline constexpr int kScreenDpi = 96;

// The application area between the navigation bar and the screen's bottom.
inline RECT WorkArea()
{
    return RECT{0, kNavigationBarHeight, kScreenWidth, kScreenHeight};
}

} // namespace ce::windows
