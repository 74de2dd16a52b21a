// What the shell remembers of each top-level window it serves: the flags it
// got from SHInitDialog and the menu bar SHCreateMenuBar made for it.
// Entries of windows that are gone are dropped as they are met.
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
void RememberMenuBar(HWND window, HWND menuBar);
HWND MenuBarOf(HWND window); // null when it has none

// The bars and pop-ups of the platform, which the navigation bar never names.
bool IsShellWindow(HWND window);

} // namespace ce::shell
