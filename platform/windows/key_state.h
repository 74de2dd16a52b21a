#pragma once

#include "winuser.h"

namespace ce::windows {

// Which keys are down, as of the key message the thread handles now: a key
// message changes the table when it is retrieved, not when it is posted, so
// a chord that arrives in one batch reads right while each part is handled.
void NoteKeyMessage(const MSG& message);
bool IsKeyDown(UINT key);
// Whether a message is the menu key's release: F10 or Alt pressed and let go
// alone, as PostKeyMessage found it when the display posted it (not
// Shift+F10, the context menu key, whichever of the two is let go first).
bool IsMenuKeyRelease(UINT message, LPARAM lParam);
// The mouse-message key bits (MK_SHIFT, MK_CONTROL) for the keys down now.
WPARAM ModifierKeyBits();
// Forgets every key, the menu key's count too; for tests.
void ResetKeyState();

// Marks the time the thread spends dispatching a message: Active() says
// whether the innermost one is a key or character message.
class KeyDispatch {
public:
    explicit KeyDispatch(UINT message);
    ~KeyDispatch();
    KeyDispatch(const KeyDispatch&) = delete;
    KeyDispatch& operator=(const KeyDispatch&) = delete;
    static bool Active();

private:
    bool saved_;
};

} // namespace ce::windows
