#include "display/sdl_input.h"

#include "base/text_convert.h"

#include "display/screen_placement.h"
#include "display/sdl_keys.h"
#include "display/sdl_x11_events.h"
#include "windows/input.h"

namespace ce::display {

namespace {

// With Ctrl or Alt held, keys are commands rather than text (AltGr, which
// types characters, is the right Alt on many layouts).
bool CommandHeld(Uint16 modifiers)
{
    return (modifiers & (KMOD_CTRL | KMOD_LALT)) != 0;
}

DisplayRequest WindowEvent(Uint8 what)
{
    switch (what) {
    case SDL_WINDOWEVENT_CLOSE:
        return {DisplayRequest::Kind::Close};
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return {DisplayRequest::Kind::Redraw};
    }
    // Minimising only iconifies: the program goes on, and nothing is drawn
    // until the window comes back.
    return {};
}

} // namespace

SdlInput::SdlInput()
{
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

DisplayRequest SdlInput::Translate(const SDL_Event& event, Uint32 window, const ScreenPlacement& placement)
{
    auto ours = [window](Uint32 id) { return window != 0 && id == window; };
    // The keys held on the keyboard's arrival come straight after it.
    if (event.type != SDL_KEYDOWN && event.type != SDL_WINDOWEVENT)
        keysArriving_ = false;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!ours(event.button.windowID))
            break;
        if (event.button.button == SDL_BUTTON_LEFT)
            ce::windows::PostPointerMessage(event.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP,
                                            ToDevice(placement, event.button.x, event.button.y));
        else if (event.type == SDL_MOUSEBUTTONDOWN)
            ce::windows::NoteOtherInput(ce::windows::OtherInput::Button);
        break;
    case SDL_MOUSEMOTION:
        // The pen touches the screen only while the button is down.
        if ((event.motion.state & SDL_BUTTON_LMASK) && ours(event.motion.windowID))
            ce::windows::PostPointerMessage(WM_MOUSEMOVE, ToDevice(placement, event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEWHEEL:
        if (ours(event.wheel.windowID))
            Wheel(event.wheel, ToDevice(placement, event.wheel.mouseX, event.wheel.mouseY));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return Key(event.key);
    case SDL_TEXTINPUT:
        Text(event.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (!ours(event.window.windowID))
            break;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            ce::windows::NoteOtherInput(ce::windows::OtherInput::FocusChange);
        return WindowEvent(event.window.event);
    case SDL_SYSWMEVENT:
        if (event.syswm.msg != nullptr)
            Desktop(*event.syswm.msg, window);
        break;
    }
    return {};
}

// SDL reports the focus leaving only after it has let go of every key it
// held, so Alt+Tab's Alt would come up alone before it; and it reports
// nothing of a grab. The X event comes first.
void SdlInput::Desktop(const SDL_SysWMmsg& message, Uint32 window)
{
    switch (NewsOf(message, window)) {
    case DesktopNews::Nothing:
        break;
    case DesktopNews::KeysReadAgain:
        keysArriving_ = true;
        break;
    case DesktopNews::KeyboardArrives:
        ce::windows::NoteOtherInput(ce::windows::OtherInput::FocusChange);
        keysArriving_ = true;
        break;
    case DesktopNews::KeyboardLeaves:
        ce::windows::NoteOtherInput(ce::windows::OtherInput::FocusChange);
        break;
    case DesktopNews::PointerTaken:
        ce::windows::NoteOtherInput(ce::windows::OtherInput::Button);
        break;
    }
}

DisplayRequest SdlInput::Key(const SDL_KeyboardEvent& key)
{
    bool down = key.type == SDL_KEYDOWN;
    modifiers_ = key.keysym.mod;
    if ((key.keysym.mod & KMOD_CTRL) && ScaleStepOf(key.keysym.sym) != 0) {
        if (down)
            return {DisplayRequest::Kind::Rescale, ScaleStepOf(key.keysym.sym)};
        return {};
    }
    UINT virtualKey = VirtualKeyOf(key.keysym.sym);
    if (virtualKey == 0) {
        if (down)
            ce::windows::NoteOtherInput(ce::windows::OtherInput::UnnamedKey);
        return {};
    }
    // The desktop's own modifier state says whether Alt is held: the Alt
    // key's message may still wait in the queue.
    UINT message = ce::windows::KeyMessageFor(virtualKey, down);
    if (key.keysym.mod & KMOD_ALT)
        message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    LPARAM flags =
        down && TypesText(key.keysym.sym) && !CommandHeld(key.keysym.mod) ? ce::windows::kCharacterPostedApart : 0;
    if (down && (key.repeat != 0 || keysArriving_))
        flags |= ce::windows::kKeyWasDown;
    ce::windows::PostKeyMessage(message, virtualKey, flags);
    return {};
}

// The wheel turned away from the user is a positive turn; tilted (or a
// sideways wheel) to the right, a positive sideways turn. With Shift held
// the wheel turns sideways, as desktop lists do: away from the user is to
// the left.
void SdlInput::Wheel(const SDL_MouseWheelEvent& wheel, POINT at) const
{
    int flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    int turn = wheel.y * flip;
    int sideways = wheel.x * flip;
    if ((modifiers_ & KMOD_SHIFT) && sideways == 0) {
        sideways = -turn;
        turn = 0;
    }
    if (turn != 0)
        ce::windows::PostWheelMessage(at, turn * WHEEL_DELTA);
    if (sideways != 0)
        ce::windows::PostSidewaysWheelMessage(at, sideways * WHEEL_DELTA);
}

// Typed text, as the desktop's keyboard layout makes it; it follows the key
// that typed it, whose modifiers say whether it is text at all.
void SdlInput::Text(const char* text) const
{
    if (CommandHeld(modifiers_))
        return;
    for (char16_t unit : ce::ToUtf16(text))
        if (unit >= 0x20 && unit != 0x7F)
            ce::windows::PostKeyMessage(WM_CHAR, unit);
}

} // namespace ce::display
