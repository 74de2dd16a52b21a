// The foreground (active) window: bringing one to the front activates it and
// gives it the keys.
#include "windows/painting.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"

using ce::windows::FindWindowObject;
using ce::windows::ForeignOwnerOf;
using ce::windows::WindowManager;

BOOL SetForegroundWindow(HWND window)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->SetForegroundWindow(window);
    auto found = FindWindowObject(window);
    auto object = found ? ce::windows::TopLevelOf(*found) : nullptr;
    if (!object)
        return FALSE;
    auto& manager = WindowManager::Instance();
    manager.foregroundRequests.fetch_add(1, std::memory_order_relaxed);
    HWND previous = manager.BringToFront(object->handle);
    manager.NotifyTopLevelChanged();
    if (previous != object->handle) {
        if (IsWindow(previous))
            SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(object->handle));
        SendMessage(object->handle, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
        // Keys follow the front window: unless its activation put the focus
        // inside it, the window itself takes it.
        HWND focus = GetFocus();
        if (IsWindow(object->handle) && !object->minimized &&
            (focus == nullptr || (focus != object->handle && !IsChild(object->handle, focus))))
            SetFocus(object->handle);
    }
    return TRUE;
}

HWND GetForegroundWindow()
{
    return WindowManager::Instance().Foreground();
}

HWND GetActiveWindow()
{
    return GetForegroundWindow();
}

HWND SetActiveWindow(HWND window)
{
    HWND previous = GetForegroundWindow();
    SetForegroundWindow(window);
    return previous;
}
