// The desktop keyboard's keys as the handheld's virtual keys.
#pragma once

#include <SDL_keycode.h>

#include "winuser.h"

namespace ce::display {

// The virtual key for an SDL key, or 0 for a key the handheld has no name
// for (its character, if it types one, still arrives as text).
UINT VirtualKeyOf(SDL_Keycode key);
// Whether the desktop also types the key's character as text (letters,
// digits, the space bar), so that its key-down must not make one again.
bool TypesText(SDL_Keycode key);
// Ctrl with one of these changes the display's scale: +1, -1, or 0 for
// neither.
int ScaleStepOf(SDL_Keycode key);

} // namespace ce::display
