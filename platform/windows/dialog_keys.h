// The dialog's keyboard navigation: the tab stops, the focus a dialog
// gives, and the keys IsDialogMessage takes for the dialog.
#pragma once

#include "winuser.h"

namespace ce::windows {

// The first tab stop of the dialog; null when it has none.
HWND FirstTabStop(HWND dialog);

// Focus that the dialog gives a control: an edit's whole text is selected,
// so that typing replaces it.
void GiveFocus(HWND control);

} // namespace ce::windows
