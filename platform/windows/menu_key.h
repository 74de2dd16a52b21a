// The menu key as a keyboard makes it: Alt, or F10, pressed and let go with
// nothing in between. Another key, a mouse button or the keyboard's focus
// moving (the desktop's own chords, Alt+Tab, Alt+F4, Alt with a drag, take
// the focus or the pointer while Alt is down) makes it part of a chord.
// Followed in the order the display posts its input, before any window
// handles it, so the answer travels with the release.
#pragma once

#include <bitset>

#include "winuser.h"

namespace ce::windows {

class MenuKey {
public:
    // `wasDown`: the key was down already (an auto-repeat, or a key held
    // when the keyboard arrived), so this is no press of its own.
    void KeyDown(UINT key, bool wasDown);
    // True when this release is the menu key.
    bool KeyUp(UINT key);
    // A mouse button, or a key the display passes on as no message.
    void Interrupt();
    // The keyboard's focus left or came: what was held is forgotten, and
    // the display reports keys held on arrival as already down.
    void FocusChanged();

private:
    std::bitset<256> down_;
    UINT armed_ = 0; // the key whose release would be the menu key, or 0
};

// The process's one keyboard, as the display (or a test, or the inspector)
// posts it from any thread.
bool NoteKeyPosted(UINT message, UINT key, bool wasDown); // true: the menu key
void NoteInterruptionPosted(bool focusChanged);
void ResetMenuKey();

} // namespace ce::windows
