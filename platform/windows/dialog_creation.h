// Dialogs made from templates: the dialog window, its font and base units,
// its controls, WM_INITDIALOG and the first focus.
#pragma once

#include "winuser.h"

namespace ce::windows {

// The dialog that the template describes, shown when it is modal or asks
// to be; null (with the last error set) when the template or a control
// cannot be made.
HWND CreateFromTemplate(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                        LPARAM initParam, bool modal);

// The dialog template resource of the module; null when there is none.
LPCDLGTEMPLATE LoadTemplate(HINSTANCE instance, LPCWSTR templateName);

} // namespace ce::windows
