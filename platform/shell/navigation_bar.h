// The navigation bar across the top of the screen: the caption of the
// active application window and, when that window asked for it, the Done
// button, which sends it WM_COMMAND IDOK; else, for a caption with a system
// menu, the close box (the handheld's X), which minimises the program's main
// window or closes any other (a dialog hears IDCANCEL). It never takes the
// foreground.
#pragma once

#include "windef.h"

namespace ce::shell {

// Makes the bar when there is none yet, and has it look at the active
// window again.
HWND ShowNavigationBar();
// The application window the bar names now (null when none).
HWND NavigationBarSubject();
// The window manager's top-level observer, installed at start-up: when the
// top-level windows change, the process's bar, if it has one, looks again
// once the change is done.
void NavigationBarLookAgain();

} // namespace ce::shell
