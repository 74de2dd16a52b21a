#pragma once

#include "windef.h"

namespace ce::windows {

// What the handheld's X button does to the calling thread's program, and what
// a desktop frame's close button and an installer's request to close do too:
// the program's main window (the bottom-most top-level window that is
// visible, takes activation and has no owner) is minimised, which ends a program that
// ends on minimising. Runs on the windows' thread. False when the program
// shows no such window.
bool CloseProgram();
// The window CloseProgram minimises; null when there is none.
HWND ProgramMainWindow();

} // namespace ce::windows
