// What the dialog manager keeps for a window made from a template: its
// procedure, font, base units and the state of its modal loop, and its
// DWL_* values.
#pragma once

#include <memory>

#include "windows/window.h"
#include "winuser.h"

namespace ce::windows {

// What the dialog manager keeps for a window made from a template.
struct DialogState {
    DLGPROC procedure = nullptr;
    HFONT font = nullptr; // made from the template, released with the dialog
    SIZE baseUnits{4, 8};
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND savedFocus = nullptr; // the control that had the focus when the dialog lost the front
};

// A dialog's DWL_* value, kept in its class's extra bytes.
LONG_PTR& DialogLong(Window& dialog, int index);

// The dialog manager's record of a window; null for a window made otherwise.
std::shared_ptr<DialogState> StateOf(HWND dialog);

} // namespace ce::windows
