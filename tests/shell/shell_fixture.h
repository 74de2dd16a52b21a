// A dialog from the test script that records its commands and runs a
// callback on each tick of its timer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "aygshell.h"
#include "windows.h"
#include "windows/input.h"

namespace shell_test {

// Comparable as a whole, so that a test can check the recorded list, order included, in one
// expectation.
struct Command {
    WORD id;
    WORD code;
    friend bool operator==(const Command&, const Command&) = default;
};

// These records are globals because DialogProc is a plain callback with no pointer to the fixture.
// SetUp clears the lists and counts, TearDown the callback.
inline std::vector<Command> commands;
inline std::function<void()> onTick;
inline int menusOpened = 0; // WM_INITMENUPOPUP
inline int minimised = 0;   // WM_SIZE with SIZE_MINIMIZED

// The two counted messages still return FALSE, which leaves their default handling to the dialog;
// commands and ticks with a callback are claimed with TRUE.
inline INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITMENUPOPUP)
        ++menusOpened;
    if (message == WM_SIZE && wParam == SIZE_MINIMIZED)
        ++minimised;
    if (message == WM_COMMAND) {
        commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    }
    if (message == WM_TIMER && onTick) {
        onTick();
        return TRUE;
    }
    return FALSE;
}

// Only posts the press and release at a screen position; nothing reacts until a message loop runs.
inline void Tap(POINT screen)
{
    ce::windows::PostPointerMessage(WM_LBUTTONDOWN, screen);
    ce::windows::PostPointerMessage(WM_LBUTTONUP, screen);
}

inline RECT RectOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("CE_DISPLAY", "headless", 1);
        dialog = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(200), nullptr, DialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        Pump();
        // Cleared after the pump, so that messages from creating and showing the dialog do not
        // count towards the test.
        commands.clear();
        menusOpened = 0;
        minimised = 0;
    }

    void TearDown() override
    {
        // The callback may hold references to locals of a test body that has ended, so it goes
        // before the pump below can dispatch another tick.
        onTick = nullptr;
        DestroyWindow(menuBar);
        DestroyWindow(dialog);
        Pump();
    }

    // Dispatches what waits, up to the first timer tick.
    static void Pump()
    {
        MSG message;
        // Stopping at a tick keeps a repeating timer from holding the loop for good.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&message);
            if (message.message == WM_TIMER)
                return;
        }
    }

    BOOL CreateBar(UINT resource, DWORD size = 36)
    {
        SHMENUBARINFO info{};
        info.cbSize = size;
        info.hwndParent = dialog;
        info.nToolBarId = resource;
        info.hInstRes = GetModuleHandle(nullptr);
        BOOL created = SHCreateMenuBar(&info);
        // The structure starts zeroed, so the handle stays null unless the call fills it in.
        menuBar = info.hwndMB;
        return created;
    }

    BOOL Init(DWORD flags)
    {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog, flags};
        return SHInitDialog(&info);
    }

    HWND dialog = nullptr;
    HWND menuBar = nullptr;
};

} // namespace shell_test
