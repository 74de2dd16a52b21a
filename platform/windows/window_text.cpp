// A window's text, asked of the window itself (WM_SETTEXT, WM_GETTEXT), or
// of its owner when it belongs to another process.
#include "windows/window_hooks.h"
#include "winuser.h"

using ce::windows::ForeignOwnerOf;

BOOL SetWindowText(HWND window, LPCWSTR text)
{
    if (!IsWindow(window))
        return FALSE;
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowText(HWND window, LPWSTR buffer, int maxCount)
{
    if (auto* foreign = ForeignOwnerOf(window))
        return foreign->GetWindowText(window, buffer, maxCount);
    if (buffer == nullptr || maxCount <= 0 || !IsWindow(window))
        return 0;
    buffer[0] = 0;
    return static_cast<int>(
        SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window)
{
    if (!IsWindow(window))
        return 0;
    return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}
