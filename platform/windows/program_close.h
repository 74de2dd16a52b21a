#pragma once

#include "windef.h"

namespace ce::windows {

// What the handheld's X button does to the calling thread's program, and what
// a desktop frame's close button and an installer's request to close do too:
// a menu being tracked closes, modal dialogs other than the main window end
// with IDCANCEL, and the program's main window (the first top-level window
// it made of those that are visible, take activation and have no owner) is minimised,
// which ends a program that ends on minimising. Runs on the windows' thread.
// False when the program shows no such window.
bool CloseProgram();
// The window CloseProgram minimises; null when there is none.
HWND ProgramMainWindow();

} // namespace ce::windows
