#pragma once

#include "winuser.h"

namespace ce::windows {

// Input as a display (or a test, or the inspector) delivers it: a pen
// message at a screen position goes to the window that holds the pen, or to
// the window under the point, with client coordinates in lParam and the
// screen position as the message's position.
bool PostPointerMessage(UINT message, POINT screen);
// A key message to the window with the focus, or the foreground window.
bool PostKeyMessage(UINT message, UINT key);

} // namespace ce::windows
