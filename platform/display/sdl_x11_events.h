// What the X server tells the native window about its keyboard and pointer
// that SDL passes on only as raw X events: the window manager taking the
// keyboard or the pointer for a chord of its own (Alt+Tab, Alt+F4, Alt with
// a drag grab them while Alt is down, and SDL reports nothing of it), and
// the keyboard arriving, after which SDL reports the keys already held as
// presses. Kept apart so that Xlib's names never meet the platform's.
#pragma once

#include <SDL.h>

namespace ce::display {

enum class DesktopNews {
    Nothing,
    KeysReadAgain,   // the server's list of held keys: those SDL missed follow as presses
    KeyboardArrives, // the focus came (back); the list of held keys follows
    KeyboardLeaves,  // the focus went, to another window or to the window manager's grab
    PointerTaken,    // the window manager grabbed the pointer over the window, or let it go
};

// What the X event in `message` says for the native window with SDL's id
// `window`; Nothing for other windows, other events and other video drivers.
DesktopNews NewsOf(const SDL_SysWMmsg& message, Uint32 window);

} // namespace ce::display
