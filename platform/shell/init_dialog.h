// Dialog sizing for SHInitDialog, also used again when a dialog gets a menu
// bar later.
#pragma once

#include "windef.h"

namespace ce::shell {

// Sizes the window to the application area as its SHInitDialog flags ask:
// SHIDIF_SIZEDLGFULLSCREEN leaves room for a menu bar only when it has one,
// SHIDIF_SIZEDLG always leaves it, SHIDIF_FULLSCREENNOMENUBAR never does.
// Without any of them, or without SHInitDialog, the window keeps its size.
void FitDialog(HWND dialog);

} // namespace ce::shell
