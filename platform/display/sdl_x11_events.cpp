/*
 * Turns one raw X event into news for the display's own window. The event type picks the answer,
 * and focus and crossing events count only if their X window is the one behind SDL's id; nothing
 * is kept between calls.
 */
#include "display/sdl_x11_events.h"

#include <SDL_syswm.h>

namespace ce::display {

namespace {

bool IsOurs(const XAnyEvent& event, Uint32 window)
{
    SDL_Window* native = SDL_GetWindowFromID(window);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version before filling the rest, so it must be set first.
    SDL_VERSION(&info.version);
    if (native == nullptr || !SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    return event.window == info.info.x11.window;
}

} // namespace

DesktopNews NewsOf(const SDL_SysWMmsg& message, Uint32 window)
{
    if (message.subsystem != SDL_SYSWM_X11)
        return DesktopNews::Nothing;
    const XEvent& event = message.msg.x11.event;
    switch (event.type) {
    case KeymapNotify:
        // Sent after the focus or the pointer came; it names no window.
        return DesktopNews::KeysReadAgain;
    case FocusIn:
        return IsOurs(event.xany, window) ? DesktopNews::KeyboardArrives : DesktopNews::Nothing;
    case FocusOut:
        // Of every kind, a grab's too, which SDL leaves unreported.
        return IsOurs(event.xany, window) ? DesktopNews::KeyboardLeaves : DesktopNews::Nothing;
    case EnterNotify:
    case LeaveNotify:
        // Ordinary crossings as the pointer moves have mode NotifyNormal and stop here; a grab's
        // start and end both pass.
        if (event.xcrossing.mode != NotifyGrab && event.xcrossing.mode != NotifyUngrab)
            return DesktopNews::Nothing;
        return IsOurs(event.xany, window) ? DesktopNews::PointerTaken : DesktopNews::Nothing;
    }
    return DesktopNews::Nothing;
}

} // namespace ce::display
