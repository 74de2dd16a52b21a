/*
 * Keeps the table of keys that are down, fed by NoteKeyMessage, and answers questions about keys
 * from it. The table and the last key down are shared by the process's threads, while the mark
 * that KeyDispatch sets belongs to one thread. A key counts as down until its up message is noted
 * or ResetKeyState runs.
 */
#include "windows/key_state.h"

#include <array>
#include <atomic>

namespace ce::windows {

namespace {

// One flag a virtual key; the process's threads share one keyboard, as the
// handheld's do.
std::array<std::atomic<bool>, 256> keysDown;
std::atomic<UINT> lastKeyDown{0};
thread_local bool dispatchingKey = false;

} // namespace

void NoteKeyMessage(const MSG& message)
{
    bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if ((down || up) && message.wParam < keysDown.size())
        keysDown[message.wParam].store(down, std::memory_order_relaxed);
    if (down)
        lastKeyDown.store(static_cast<UINT>(message.wParam), std::memory_order_relaxed);
}

UINT LastKeyDown()
{
    return lastKeyDown.load(std::memory_order_relaxed);
}

// After Alt down, F down and F up, LastKeyDown is still F, so letting go of Alt gives false.
bool IsMenuKeyRelease(UINT key)
{
    bool menuKey = (key == VK_F10 && !IsKeyDown(VK_SHIFT)) || key == VK_MENU;
    return menuKey && LastKeyDown() == key;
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
    lastKeyDown.store(0, std::memory_order_relaxed);
}

// The old mark is kept, so a message loop run inside a handler gives the outer state back when it
// ends.
KeyDispatch::KeyDispatch(UINT message) : saved_(dispatchingKey)
{
    dispatchingKey = message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

KeyDispatch::~KeyDispatch()
{
    dispatchingKey = saved_;
}

bool KeyDispatch::Active()
{
    return dispatchingKey;
}

} // namespace ce::windows

SHORT GetKeyState(int key)
{
    // The sign bit means down; the toggle bit (1) is left 0.
    return ce::windows::IsKeyDown(static_cast<UINT>(key)) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int key)
{
    return GetKeyState(key);
}
