// The menu bar along the bottom of the screen (menu_bar.cpp), seen from the
// rest of the shell.
#pragma once

#include "windef.h"

namespace ce::shell {

// What F10 or Alt does to a top-level window: its menu bar's first button
// acts as a tap on it would, a drop-down opening its menu with the first item
// highlighted. False when the window has no menu bar with a button.
bool OpenMenuBarByKeyboard(HWND window);

} // namespace ce::shell
