#include "windows/input.h"

#include <algorithm>

#include "windows/double_tap.h"
#include "windows/key_state.h"
#include "windows/menu_key.h"
#include "windows/message_queue.h"
#include "windows/painting.h"
#include "windows/window_manager.h"

namespace ce::windows {

namespace {

bool PostWithPosition(HWND target, UINT message, WPARAM wParam, LPARAM lParam, POINT screen)
{
    auto object = FindWindowObject(target);
    if (!object || object->destroyed)
        return false;
    object->queue->Post(MSG{target, message, wParam, lParam, MessageTime(), screen});
    return true;
}

// A pen down on a window brings its top-level window to the front, unless
// that window never activates (the shell's bars, pop-up menus).
void ActivateTopLevelOf(HWND window)
{
    auto object = FindWindowObject(window);
    auto top = object ? TopLevelOf(*object) : nullptr;
    if (!top || (top->exStyle & WS_EX_NOACTIVATE) || GetForegroundWindow() == top->handle)
        return;
    SetForegroundWindow(top->handle);
}

// Either wheel goes where the pen would, its turn in the high word.
bool PostWheel(UINT message, POINT screen, int delta)
{
    HWND target = GetCapture();
    if (target == nullptr)
        target = WindowFromPoint(screen);
    if (target == nullptr || !IsWindowEnabled(target) || delta == 0)
        return false;
    auto turn = static_cast<WORD>(static_cast<SHORT>(std::clamp(delta, -32768, 32767)));
    // The wheel's position is in screen coordinates, unlike the pen's.
    return PostWithPosition(target, message, MAKEWPARAM(ModifierKeyBits(), turn), MAKELPARAM(screen.x, screen.y),
                            screen);
}

} // namespace

bool PostPointerMessage(UINT message, POINT screen)
{
    if (message == WM_LBUTTONDOWN)
        NoteOtherInput(OtherInput::Button);
    HWND target = GetCapture();
    if (target == nullptr)
        target = WindowFromPoint(screen);
    if (target == nullptr || !IsWindowEnabled(target))
        return false;
    if (message == WM_LBUTTONDOWN && GetCapture() == nullptr)
        ActivateTopLevelOf(target);
    if (message == WM_LBUTTONDOWN)
        message = PenDownMessage(target, screen, MessageTime());
    POINT client = screen;
    ScreenToClient(target, &client);
    WPARAM buttons = (message == WM_LBUTTONUP ? 0 : MK_LBUTTON) | ModifierKeyBits();
    return PostWithPosition(target, message, buttons, MAKELPARAM(client.x, client.y), screen);
}

bool PostWheelMessage(POINT screen, int delta)
{
    return PostWheel(WM_MOUSEWHEEL, screen, delta);
}

bool PostSidewaysWheelMessage(POINT screen, int delta)
{
    return PostWheel(WM_MOUSEHWHEEL, screen, delta);
}

UINT KeyMessageFor(UINT key, bool down)
{
    bool system = key == VK_F10 || key == VK_MENU || IsKeyDown(VK_MENU);
    if (system)
        return down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    return down ? WM_KEYDOWN : WM_KEYUP;
}

bool PostKeyMessage(UINT message, UINT key, LPARAM flags)
{
    // The press goes into the menu key's count whether or not a window
    // takes it: the keyboard's state is the user's, not the window's.
    flags &= ~kMenuKeyRelease;
    if (NoteKeyPosted(message, key, (flags & kKeyWasDown) != 0))
        flags |= kMenuKeyRelease;
    HWND target = GetFocus();
    if (target == nullptr)
        target = GetForegroundWindow();
    if (target == nullptr)
        return false;
    return PostWithPosition(target, message, key, 1 | flags, POINT{});
}

void NoteOtherInput(OtherInput what)
{
    NoteInterruptionPosted(what == OtherInput::FocusChange);
}

bool HandlingKeyboardInput()
{
    return KeyDispatch::Active();
}

// Scopes nest: an inner one puts back the outer one's position when it ends.
MessagePositionScope::MessagePositionScope(POINT screen) : saved_(MessageQueue::ForCurrentThread()->lastMessagePos)
{
    MessageQueue::ForCurrentThread()->lastMessagePos = static_cast<DWORD>(MAKELONG(screen.x, screen.y));
}

MessagePositionScope::~MessagePositionScope()
{
    MessageQueue::ForCurrentThread()->lastMessagePos = saved_;
}

} // namespace ce::windows
