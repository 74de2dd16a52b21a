// What the floors above the window manager (controls, menus, shell, display,
// session) ask of a window: by its handle, never through the window's record,
// whose fields stay the window manager's. A handle of no window here answers
// as a window that is gone: destroyed, no style, no class, no children.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "winuser.h"

namespace ce::windows {

class MessageQueue;

// This process's top-level windows, topmost first.
std::vector<HWND> TopLevelWindowHandles();

// Gone, or on its way out (its WM_DESTROY has been sent).
bool IsDestroyed(HWND window);
DWORD Style(HWND window);
DWORD ExStyle(HWND window);
std::u16string ClassName(HWND window);
HWND Owner(HWND window);
bool IsMinimized(HWND window);
// The text the window keeps, read without a message to it: a thread that
// is not the window's may ask.
std::u16string StoredText(HWND window);
// In creation order, which is also z-order from the top down.
std::vector<HWND> Children(HWND window);
// The window's own thread's queue; null once the window is on its way out.
std::shared_ptr<MessageQueue> QueueOf(HWND window);

// The shell sized the window to the whole application area: from here its
// edges are the screen's, and it draws no frame. For the window's own thread.
void SetFrameless(HWND window);

// Where the window's client area lies in its top-level window's surface;
// (0, 0) for no window.
POINT ClientOriginInSurface(HWND window);

} // namespace ce::windows
