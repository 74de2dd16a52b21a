#pragma once

#include "winuser.h"

namespace ce::windows {

// Input as a display (or a test, or the inspector) delivers it: a pen
// message at a screen position goes to the window that holds the pen, or to
// the window under the point, with client coordinates in lParam and the
// screen position as the message's position. A second pen down soon after
// the first and near it comes as WM_LBUTTONDBLCLK to a window whose class
// has CS_DBLCLKS.
bool PostPointerMessage(UINT message, POINT screen);
// A key message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR)
// to the window with the focus, or the foreground window. A display posts
// the modifier keys (VK_SHIFT, VK_CONTROL, VK_MENU) as key messages of their
// own, and GetKeyState answers from them. The flags go into lParam.
bool PostKeyMessage(UINT message, UINT key, LPARAM flags = 0);
// A key-down flag (one of lParam's bits that keyboards leave unused) for a
// key whose character the display posts itself, as WM_CHAR of the text the
// desktop typed with its own keyboard layout: TranslateMessage adds none.
inline constexpr LPARAM kCharacterPostedApart = LPARAM{1} << 25;
// A key-down flag, the keyboard's previous key state: the key was down
// before this message (an auto-repeat, or a key already held when the
// display's window got the keyboard), so it is no press of its own.
inline constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
// A key-up flag that PostKeyMessage sets, and takes from no caller: this
// release is the menu key, Alt or F10 pressed and let go with no other key,
// no mouse button and no change of the keyboard's focus in between
// (windows/menu_key.h). DefWindowProc opens the menu bar for it.
inline constexpr LPARAM kMenuKeyRelease = LPARAM{1} << 26;
// What the display sees between key messages that it posts as no key
// message of its own, so that Alt held around it is part of a chord: a
// mouse button (PostPointerMessage notes the pen's itself), a key the
// handheld has no name for, or the keyboard's focus leaving or coming (the
// native window losing or gaining it, the desktop taking the keyboard or
// the pointer for a chord of its own).
enum class OtherInput {
    Button,
    UnnamedKey,
    FocusChange,
};
void NoteOtherInput(OtherInput what);
// The message a keyboard gives for a key going down or up: WM_SYSKEYDOWN or
// WM_SYSKEYUP for F10, for Alt itself and for keys pressed while Alt is down,
// WM_KEYDOWN or WM_KEYUP for the rest.
UINT KeyMessageFor(UINT key, bool down);
// A turn of the wheel (in WHEEL_DELTA steps, positive away from the user) at
// a screen position: WM_MOUSEWHEEL to the window that holds the pen, or to
// the window under the point. Its procedure passes what it leaves to its
// parent (DefWindowProc does).
bool PostWheelMessage(POINT screen, int delta);
// A sideways turn (positive to the right), as WM_MOUSEHWHEEL, to the same
// window as the wheel's.
bool PostSidewaysWheelMessage(POINT screen, int delta);

// True while the calling thread handles a message that came from the
// keyboard, so that what it opens (a pop-up menu) starts where keys work.
bool HandlingKeyboardInput();

// While it lives, GetMessagePos answers `screen`, as for a message that came
// from there: a tap that the keyboard makes says where it taps.
class MessagePositionScope {
public:
    explicit MessagePositionScope(POINT screen);
    ~MessagePositionScope();
    MessagePositionScope(const MessagePositionScope&) = delete;
    MessagePositionScope& operator=(const MessagePositionScope&) = delete;

private:
    DWORD saved_;
};

} // namespace ce::windows
