#pragma once

#include "winuser.h"

namespace ce::windows {

// Which keys are down, as of the key message the thread handles now: a key
// message changes the table when it is retrieved, not when it is posted, so
// a chord that arrives in one batch reads right while each part is handled.
void NoteKeyMessage(const MSG& message);
bool IsKeyDown(UINT key);
// The key of the last key-down message retrieved (0 before any): Alt let go
// with nothing pressed after it is a menu key, Alt as part of a chord is not.
UINT LastKeyDown();
// Whether letting go of `key` now is the menu key: F10 alone (not Shift+F10,
// the context menu key), or Alt with no key pressed since it went down.
bool IsMenuKeyRelease(UINT key);
// The mouse-message key bits (MK_SHIFT, MK_CONTROL) for the keys down now.
WPARAM ModifierKeyBits();
// Forgets every key; for tests.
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
