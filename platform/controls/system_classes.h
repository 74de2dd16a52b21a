// The window classes of the basic controls.
#pragma once

#include "winuser.h"

namespace ce::controls {

// Registers "Static", "Button" and "Edit" unless they are registered already.
void RegisterBasicControls();

// The window procedures of the three classes.
LRESULT CALLBACK StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace ce::controls
