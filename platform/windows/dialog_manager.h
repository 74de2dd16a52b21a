// What the dialog manager offers the rest of the window manager.
#pragma once

#include "winuser.h"

namespace ce::windows {

// Ends every modal dialog of the calling thread whose loop still runs, the
// top-most first, with the result given, except the one named (a program
// whose main window is itself a modal dialog keeps it). Each loop returns
// once it next gets a message. The number ended.
int EndModalDialogs(INT_PTR result, HWND except);

// Whether the key, with the keys held now, steps a dialog's page tabs from
// anywhere in it: Ctrl with Tab (Shift: back), or with Page Down and Page
// Up, which terminals send where they send no Ctrl+Tab.
bool IsPageStepKey(WPARAM key);

// The dialog code (WM_GETDLGCODE) of a control that takes the page step
// keys from anywhere in its dialog, as page tabs do; a bit that the public
// codes leave free, so the dialog manager needs no control's class.
inline constexpr LRESULT kDlgcStepsPages = 0x4000;

} // namespace ce::windows
