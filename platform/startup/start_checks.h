// What keeps a program from showing anything at all, looked at when it makes
// its first top-level window, before it joins the desktop session.
#pragma once

#include "base/expected.h"

namespace ce {

// Done when the program can show itself; else, for a CE_DISPLAY that names
// no display or no font to draw text with, the line that names the cause.
Expected<void> CheckProgramCanShow();

// Says the cause on standard error and ends the process with status 1, when
// there is one: a program that cannot draw text would show empty windows,
// and one started with a display it cannot have would run unseen.
void EndUnlessProgramCanShow();

} // namespace ce
