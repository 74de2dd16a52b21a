// TrackPopupMenuEx: shows a pop-up and runs a nested message loop until it
// closes, dispatching every other window's messages and timers meanwhile.
#include "menus/menu_table.h"
#include "menus/popup_window.h"
#include "windows/input.h"
#include "windows/key_state.h"
#include "winuser_menus.h"

namespace ce::menus {

namespace {

thread_local bool tracking = false;

class TrackingScope {
public:
    TrackingScope() { tracking = true; }
    ~TrackingScope() { tracking = false; }
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;
};

bool IsKeyMessage(UINT message)
{
    return message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

// What a key does to an open pop-up; the keys go to it alone. The menu key
// (F10, or Alt alone) closes the menu as it is let go, and takes that
// release with it, so it does not open the menu again. The release of a
// chord's key (Shift+F10, which may have opened this menu) does nothing.
void TrackKey(PopupWindow& popup, const MSG& message)
{
    UINT key = static_cast<UINT>(message.wParam);
    if (message.message == WM_KEYDOWN)
        popup.KeyDown(key);
    else if (windows::IsMenuKeyRelease(message.message, message.lParam))
        popup.Dismiss();
}

// Runs until the pop-up has an outcome, which it returns. The pop-up holds
// the pen, so a tap outside reaches it and dismisses it; keys go to the
// pop-up alone. A pop-up whose window goes is dismissed.
PopupWindow::Outcome RunLoop(const OpenPopup& popup, HWND owner, UINT& chosen)
{
    using Outcome = PopupWindow::Outcome;
    HWND window = popup.Window();
    SetCapture(window);
    MSG message;
    Outcome outcome = Outcome::Dismissed;
    for (PopupWindow* object; (object = popup.Object()) != nullptr;) {
        if (object->State() != Outcome::Open) {
            outcome = object->State();
            chosen = object->Chosen();
            break;
        }
        if (!IsWindow(owner) || GetCapture() != window)
            break;
        BOOL got = GetMessage(&message, nullptr, 0, 0);
        if (got <= 0) {
            // A quit request closes the pop-up and is passed on to the loop outside.
            if (got == 0)
                PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (IsKeyMessage(message.message)) {
            if (PopupWindow* keyed = popup.Object())
                TrackKey(*keyed, message);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    if (GetCapture() == window)
        ReleaseCapture();
    return outcome;
}

} // namespace

} // namespace ce::menus

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
    using ce::menus::PopupWindow;
    if (!ce::menus::FindMenu(menu))
        return FALSE;
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (ce::menus::tracking) {
        SetLastError(ERROR_INVALID_PARAMETER); // one pop-up at a time
        return FALSE;
    }
    ce::menus::TrackingScope scope;
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    auto object = ce::menus::FindMenu(menu); // the owner may have changed or destroyed it
    if (!object || !IsWindow(owner))
        return FALSE;
    UINT command = 0;
    bool chosen = false;
    {
        ce::menus::OpenPopup popup(object->items, POINT{x, y}, flags);
        if (popup.Object() == nullptr)
            return FALSE;
        // Opened by a key, it starts where keys work: on its first item.
        if (ce::windows::HandlingKeyboardInput())
            popup.Object()->HighlightFirst();
        chosen = ce::menus::RunLoop(popup, owner, command) == PopupWindow::Outcome::Chosen;
    } // the window goes before anything reaches the owner
    if (!chosen)
        return FALSE;
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    if (!(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return TRUE;
}
