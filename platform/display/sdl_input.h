// The desktop's input events as the handheld's: the left button as the pen,
// the wheel (Shift with it, or a sideways wheel, turns it sideways), keys
// and typed text, posted to the display thread's queue.
#pragma once

#include <SDL.h>

#include "display/screen_placement.h"

namespace ce::display {

// What an event asks of the display itself rather than of the windows.
struct DisplayRequest {
    enum class Kind {
        None,
        Close,   // the frame's close button
        Redraw,  // the native window lost its pixels
        Rescale, // Ctrl with a scale key: `step` is +1 or -1
    };
    Kind kind = Kind::None;
    int step = 0;
};

class SdlInput {
public:
    // Asks SDL for the raw X events as well: only they say when the window
    // manager takes the keyboard or the pointer for a chord of its own.
    SdlInput();

    // Posts the messages the event means, in pixels of the handheld's screen
    // shown at `placement`. `window` is the native window's id (0 while
    // there is none); events of other windows are left alone. What comes as
    // no message (another mouse button, the focus moving) is still noted, so
    // that Alt around it opens no menu.
    DisplayRequest Translate(const SDL_Event& event, Uint32 window, const ScreenPlacement& placement);

private:
    DisplayRequest Key(const SDL_KeyboardEvent& key);
    void Wheel(const SDL_MouseWheelEvent& wheel, POINT at) const;
    void Text(const char* text) const;
    void Desktop(const SDL_SysWMmsg& message, Uint32 window);

    Uint16 modifiers_ = 0; // as of the last key event handled
    // Set when the keyboard arrives: until another event, SDL's key presses
    // are keys that were already held.
    bool keysArriving_ = false;
};

} // namespace ce::display
