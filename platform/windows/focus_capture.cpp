// The thread's keyboard focus and pen capture.
#include "winuser.h"

namespace {
thread_local HWND focusWindow = nullptr;
thread_local HWND captureWindow = nullptr;
} // namespace

// Changes focusWindow before either message goes out, so a handler that calls GetFocus sees the
// new window. A handle that is not a window leaves the focus alone.
HWND SetFocus(HWND window)
{
    HWND previous = focusWindow;
    if (window != nullptr && !IsWindow(window))
        return nullptr;
    if (window == previous)
        return previous;
    focusWindow = window;
    if (IsWindow(previous))
        SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The WM_KILLFOCUS handler may have moved the focus again; then this window gets no
    // WM_SETFOCUS.
    if (window != nullptr && focusWindow == window)
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return IsWindow(previous) ? previous : nullptr;
}

HWND GetFocus()
{
    return IsWindow(focusWindow) ? focusWindow : nullptr;
}

HWND SetCapture(HWND window)
{
    HWND previous = captureWindow;
    // A null or dead handle ends the capture.
    captureWindow = IsWindow(window) ? window : nullptr;
    return IsWindow(previous) ? previous : nullptr;
}

BOOL ReleaseCapture()
{
    captureWindow = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    return IsWindow(captureWindow) ? captureWindow : nullptr;
}
