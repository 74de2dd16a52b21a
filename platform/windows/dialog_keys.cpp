#include "windows/dialog_keys.h"

#include <algorithm>
#include <vector>

#include "windows/dialog_manager.h"
#include "windows/key_state.h"
#include "windows/window_manager.h"

namespace ce::windows {

HWND FirstTabStop(HWND dialog)
{
    return GetNextDlgTabItem(dialog, nullptr, FALSE);
}

void GiveFocus(HWND control)
{
    SetFocus(control);
    if (IsWindow(control) && GetFocus() == control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        SendMessage(control, EM_SETSEL, 0, -1);
}

namespace {

// Keys never reach a control the user cannot see: when the focus went with
// a page that was hidden (the tab control shows another), the first visible
// tab stop takes it, and the key goes there.
void RetargetFromHidden(HWND dialog, MSG& message)
{
    HWND focus = GetFocus();
    if (focus == nullptr || !IsWindowVisible(focus)) {
        if (HWND first = FirstTabStop(dialog))
            GiveFocus(first);
        focus = GetFocus();
    }
    if (focus != nullptr && IsWindowVisible(focus) && (focus == dialog || IsChild(dialog, focus)))
        message.hwnd = focus;
}

// The control that the page step keys step from anywhere in the dialog
// (its page tabs): the first one shown and enabled whose dialog code says so.
HWND PageTabs(HWND dialog)
{
    auto object = FindWindowObject(dialog);
    if (!object)
        return nullptr;
    // A copy: a control that answers may change the dialog's children.
    const std::vector<HWND> children = object->children;
    for (HWND child : children)
        if (IsWindowVisible(child) && IsWindowEnabled(child) &&
            (SendMessage(child, WM_GETDLGCODE, 0, 0) & kDlgcStepsPages))
            return child;
    return nullptr;
}

bool IsDialogControlMessage(HWND dialog, const MSG& message)
{
    return message.hwnd == dialog || IsChild(dialog, message.hwnd);
}

} // namespace

bool IsPageStepKey(WPARAM key)
{
    return (key == VK_TAB || key == VK_NEXT || key == VK_PRIOR) && IsKeyDown(VK_CONTROL);
}

} // namespace ce::windows

using ce::windows::FindWindowObject;

BOOL IsDialogMessage(HWND dialog, LPMSG message)
{
    if (message == nullptr || !IsWindow(dialog) || !ce::windows::IsDialogControlMessage(dialog, *message))
        return FALSE;
    bool keyMessage = message->message >= WM_KEYDOWN && message->message <= WM_SYSCHAR;
    if (keyMessage && message->hwnd != dialog && !IsWindowVisible(message->hwnd))
        ce::windows::RetargetFromHidden(dialog, *message);
    if (message->message == WM_KEYDOWN && ce::windows::IsPageStepKey(message->wParam)) {
        if (HWND tabs = ce::windows::PageTabs(dialog)) {
            SendMessage(tabs, WM_KEYDOWN, message->wParam, message->lParam);
            return TRUE;
        }
    }
    if (message->message == WM_KEYDOWN || message->message == WM_CHAR) {
        HWND target = message->hwnd;
        LRESULT wants = SendMessage(target, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message));
        WPARAM key = message->wParam;
        bool handledKey = (key == VK_RETURN && !(wants & DLGC_WANTALLKEYS)) ||
                          (key == VK_ESCAPE && !(wants & DLGC_WANTALLKEYS)) ||
                          (key == VK_TAB && !(wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)));
        if (handledKey) {
            if (message->message == WM_KEYDOWN) {
                if (key == VK_RETURN)
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
                else if (key == VK_ESCAPE)
                    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                else if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), ce::windows::IsKeyDown(VK_SHIFT)))
                    ce::windows::GiveFocus(next);
            }
            return TRUE;
        }
    }
    TranslateMessage(message);
    DispatchMessage(message);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    auto object = FindWindowObject(dialog);
    if (!object)
        return nullptr;
    std::vector<HWND> stops;
    for (HWND child : object->children)
        if (auto item = FindWindowObject(child);
            item && (item->style & WS_TABSTOP) && (item->style & WS_VISIBLE) && !(item->style & WS_DISABLED))
            stops.push_back(child);
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end())
        return previous ? stops.back() : stops.front();
    std::size_t index = static_cast<std::size_t>(it - stops.begin());
    std::size_t count = stops.size();
    return stops[previous ? (index + count - 1) % count : (index + 1) % count];
}
