// Keys as a keyboard gives them, in the test's own thread: the modifiers go
// down, the key goes down and up, the modifiers come up, each to the window
// with the focus. Key state follows the messages as they are retrieved, so a
// chord posted in one batch reads right while each part is handled.
#pragma once

#include <iterator>
#include <utility>

#include "windows.h"
#include "windows/input.h"

namespace testing_support {

enum Modifier : unsigned {
    kShift = 1,
    kControl = 2,
    kAlt = 4,
};

// Posts a chord without handling anything; a nested loop (a menu, a modal
// dialog) that the chord opens then finds the keys posted after it waiting.
inline void PostChord(UINT key, unsigned modifiers = 0)
{
    bool altHeld = false;
    auto post = [&altHeld](UINT vk, bool down) {
        bool system = altHeld || vk == VK_F10 || vk == VK_MENU;
        UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        ce::windows::PostKeyMessage(message, vk);
        if (vk == VK_MENU)
            altHeld = down;
    };
    const std::pair<unsigned, UINT> held[] = {{kControl, VK_CONTROL}, {kShift, VK_SHIFT}, {kAlt, VK_MENU}};
    for (auto [bit, vk] : held)
        if (modifiers & bit)
            post(vk, true);
    post(key, true);
    post(key, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        if (modifiers & it->first)
            post(it->second, false);
}

// Handles everything waiting as a program's loop does: a dialog takes its
// keys first, the rest is translated and dispatched.
inline void HandleWaiting(HWND dialog = nullptr)
{
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog != nullptr && IsDialogMessage(dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

// A chord pressed and let go, then everything handled.
inline void PressKey(UINT key, unsigned modifiers = 0, HWND dialog = nullptr)
{
    PostChord(key, modifiers);
    HandleWaiting(dialog);
}

} // namespace testing_support
