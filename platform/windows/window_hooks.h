// The window manager's way up: the floors above it install these at start-up,
// so that nothing here includes the desktop session, the display or the
// controls. Without them the process works alone and shows nothing.
#pragma once

#include <functional>
#include <memory>

#include "winuser.h"

namespace ce::windows {

// Windows of other processes. A handle is one of them when Owns() says so;
// every other handle is this process's own and stays with the window manager.
class ForeignWindows {
public:
    virtual ~ForeignWindows() = default;
    virtual bool Owns(HWND window) const = 0;

    virtual BOOL IsWindow(HWND window) = 0;
    virtual BOOL ShowWindow(HWND window, int command) = 0;
    virtual BOOL SetForegroundWindow(HWND window) = 0;
    virtual int GetWindowText(HWND window, LPWSTR buffer, int maxCount) = 0;
    // The first top-level window of another process that matches; null when none.
    virtual HWND FindWindow(LPCWSTR className, LPCWSTR windowName) = 0;
    // The message to every top-level window of every other process.
    virtual void Broadcast(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

void SetForeignWindows(std::unique_ptr<ForeignWindows> foreign);
// The installed interface when `window` belongs to another process; null
// for this process's windows and for everything when none is installed.
ForeignWindows* ForeignOwnerOf(HWND window);
ForeignWindows* InstalledForeignWindows();

// What the floors above do when a top-level window comes to life: the
// process joins the desktop session when it creates one, the display comes
// up when one shows. Called on the thread that creates or shows it.
struct ActivationHooks {
    std::function<void()> topLevelCreated;
    std::function<void()> topLevelShown;
};

void SetActivationHooks(ActivationHooks hooks);
void TopLevelCreated();
void TopLevelShown();

// What F10 or Alt opens for a top-level window (WM_SYSCOMMAND with
// SC_KEYMENU): the shell opens the first menu of the window's menu bar.
// False when it has none, or nothing is installed.
void SetKeyboardMenu(std::function<bool(HWND)> open);
bool OpenKeyboardMenu(HWND topLevel);

} // namespace ce::windows
