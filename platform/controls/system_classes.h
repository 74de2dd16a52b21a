// The window procedures of the basic controls' classes, which the library's
// start-up registers as "Static", "Button" and "Edit".
#pragma once

#include "winuser.h"

namespace ce::controls {

LRESULT CALLBACK StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ce::controls
