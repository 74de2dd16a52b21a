// Showing, minimising and enabling a window.
#include "windows/painting.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::ForeignOwnerOf;
using ce::windows::WindowManager;

// A child shows only if each window up to its top-level one has WS_VISIBLE. A chain that breaks
// off before a window without WS_CHILD counts as hidden.
BOOL IsWindowVisible(HWND window)
{
    for (auto object = FindWindowObject(window); object; object = FindWindowObject(object->parent)) {
        if (!(object->style & WS_VISIBLE))
            return FALSE;
        if (!(object->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    auto object = FindWindowObject(window);
    return object && !(object->style & WS_DISABLED);
}

// The result tells whether the window was disabled before the call, not whether the call
// succeeded.
BOOL EnableWindow(HWND window, BOOL enable)
{
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    BOOL wasDisabled = (object->style & WS_DISABLED) != 0;
    if (enable)
        object->style &= ~WS_DISABLED;
    else
        object->style |= WS_DISABLED;
    // Both sides are 0 or 1 and differ only on a real change: enabling a disabled window compares
    // 1 with 0 and sends the message, enabling an enabled one compares 0 with 0 and doesn't.
    if (wasDisabled != !enable)
        SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL ShowWindow(HWND window, int command)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->ShowWindow(window, command);
    auto object = FindWindowObject(window);
    if (!object)
        return FALSE;
    // Taken before any message goes out, since the result is the state before the call.
    BOOL wasVisible = (object->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    // Minimising leaves WS_VISIBLE alone and returns early, so it neither shows the window nor
    // brings it to the foreground.
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) {
        if (!object->minimized) {
            // Set before the message, so a handler that asks already finds the window minimised.
            object->minimized = true;
            SendMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return wasVisible;
    }
    if (object->minimized && (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOW)) {
        object->minimized = false;
        RECT client{};
        GetClientRect(window, &client);
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
    if (show != static_cast<bool>(wasVisible)) {
        // The message goes out before the style changes, so its handler still sees the old
        // visibility.
        SendMessage(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (show) {
            object->style |= WS_VISIBLE;
            ce::windows::InvalidateTree(window, true);
        } else {
            object->style &= ~WS_VISIBLE;
            if (object->style & WS_CHILD)
                ce::windows::ExposeParentArea(object->parent, object->rect);
        }
        if (!(object->style & WS_CHILD))
            WindowManager::Instance().NotifyTopLevelChanged();
    }
    // This also runs for a window that was visible already, so showing it again still brings it to
    // the front, except with the two commands that don't activate.
    if (show && !(object->style & WS_CHILD)) {
        ce::windows::TopLevelShown(); // the first window shown brings the display up
        if (command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
            SetForegroundWindow(window);
    }
    return wasVisible;
}
