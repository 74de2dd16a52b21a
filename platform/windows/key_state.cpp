/*
 * Keeps a process-wide table of the keys that are down and a per-thread mark for key dispatch.
 * NoteKeyMessage writes the table as messages are retrieved, and the key queries read it;
 * KeyDispatch sets the mark for its own lifetime.
 */
#include "windows/key_state.h"

#include <array>
#include <atomic>

#include "windows/input.h"
#include "windows/menu_key.h"

namespace ce::windows {

namespace {

// One flag a virtual key; the process's threads share one keyboard, as the
// handheld's do.
std::array<std::atomic<bool>, 256> keysDown;
thread_local bool dispatchingKey = false;

} // namespace

void NoteKeyMessage(const MSG& message)
{
    bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    // A wParam of 256 or more has no place in the table and is ignored.
    if ((down || up) && message.wParam < keysDown.size())
        keysDown[message.wParam].store(down, std::memory_order_relaxed);
}

bool IsMenuKeyRelease(UINT message, LPARAM lParam)
{
    return message == WM_SYSKEYUP && (lParam & kMenuKeyRelease) != 0;
}

bool IsKeyDown(UINT key)
{
    return key < keysDown.size() && keysDown[key].load(std::memory_order_relaxed);
}

WPARAM ModifierKeyBits()
{
    return (IsKeyDown(VK_SHIFT) ? MK_SHIFT : 0) | (IsKeyDown(VK_CONTROL) ? MK_CONTROL : 0);
}

void ResetKeyState()
{
    for (auto& key : keysDown)
        key.store(false, std::memory_order_relaxed);
    ResetMenuKey();
}

KeyDispatch::KeyDispatch(UINT message) : saved_(dispatchingKey)
{
    dispatchingKey = message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

KeyDispatch::~KeyDispatch()
{
    // Putting back the saved value, not false, keeps an outer key message's mark after a handler
    // dispatches another message inside it.
    dispatchingKey = saved_;
}

bool KeyDispatch::Active()
{
    return dispatchingKey;
}

} // namespace ce::windows

SHORT GetKeyState(int key)
{
    // Only the high bit is reported, so the result is negative while the key is down.
    return ce::windows::IsKeyDown(static_cast<UINT>(key)) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int key)
{
    return GetKeyState(key);
}
