// A second pen down on the same window, soon after the first and near it,
// is a double tap: a window whose class asks for them (CS_DBLCLKS) gets
// WM_LBUTTONDBLCLK in place of the second WM_LBUTTONDOWN. A third down
// starts again. The last down is remembered by the target's message queue.
#pragma once

#include "winuser.h"

namespace ce::windows {

// The message a pen down on `target` at a screen position is delivered as.
UINT PenDownMessage(HWND target, POINT screen, DWORD time);

} // namespace ce::windows
