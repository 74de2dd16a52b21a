#pragma once

#include "winuser.h"

namespace ce::windows {

// Which keys are down, as of the key message the thread handles now: a key
// message changes the table when it is retrieved, not when it is posted, so
// a chord that arrives in one batch reads right while each part is handled.
void NoteKeyMessage(const MSG& message);
bool IsKeyDown(UINT key);
// The mouse-message key bits (MK_SHIFT, MK_CONTROL) for the keys down now.
WPARAM ModifierKeyBits();
// Forgets every key; for tests.
void ResetKeyState();

} // namespace ce::windows
