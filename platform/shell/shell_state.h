// What the shell knows of each top-level window it serves: the flags it got
// from SHInitDialog, kept among the window's properties, and the menu bar
// SHCreateMenuBar made for it, the bar's own window, which the served window
// owns. Both go with the window.
#pragma once

#include <optional>

#include "windef.h"

namespace ce::shell {

inline constexpr char16_t kNavigationBarClass[] = u"NavigationBar";
inline constexpr char16_t kMenuBarClass[] = u"MenuBar";

// The procedures of the two bars' classes.
LRESULT CALLBACK NavigationBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MenuBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RememberInitFlags(HWND window, DWORD flags);
std::optional<DWORD> InitFlagsOf(HWND window);
HWND MenuBarOf(HWND window); // null when it has none

// The bars and pop-ups of the platform, which the navigation bar never names.
bool IsShellWindow(HWND window);

} // namespace ce::shell
