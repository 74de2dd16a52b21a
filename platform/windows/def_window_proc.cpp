/*
 * Answers the messages a window's own procedure leaves: its text, closing, system commands,
 * painting, erasing and control colours. Several answers send a further message rather than act,
 * so another procedure can step in first: a menu key release becomes WM_SYSCOMMAND at the
 * top-level window, and a child's context menu and wheel messages climb to its parent. The text
 * lives in the window object, which the set and get messages share.
 */
#include <algorithm>

#include "style/colors.h"
#include "windows/key_state.h"
#include "windows/painting.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"
#include "wingdi.h"

using ce::windows::FindWindowObject;

namespace {

LRESULT SystemCommand(HWND window, WPARAM command)
{
    // The low four bits of a system command are not part of its number: 0xF063 & 0xFFF0 gives
    // 0xF060, SC_CLOSE.
    switch (command & 0xFFF0) {
    case SC_KEYMENU:
        ce::windows::OpenKeyboardMenu(window);
        return 0;
    case SC_CLOSE:
        // Sent rather than destroying here, so the window's procedure can still refuse; a dialog
        // turns it into IDCANCEL.
        SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        return 0;
    }
    return 0;
}

} // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto object = FindWindowObject(window);
    if (!object)
        return 0;
    switch (message) {
    case WM_SETTEXT: {
        auto text = reinterpret_cast<LPCWSTR>(lParam);
        object->text = text ? std::u16string(text) : std::u16string();
        if (!(object->style & WS_CHILD))
            ce::windows::WindowManager::Instance().NotifyTopLevelChanged();
        return TRUE;
    }
    case WM_GETTEXT: {
        auto buffer = reinterpret_cast<LPWSTR>(lParam);
        // Also keeps wParam - 1 below from wrapping round to a huge count.
        if (buffer == nullptr || wParam == 0)
            return 0;
        // wParam counts the terminator: with five characters of text and wParam 4, three are
        // copied, buffer[3] ends them and the answer is 3.
        std::size_t count = std::min<std::size_t>(object->text.size(), wParam - 1);
        std::copy_n(object->text.begin(), count, buffer);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(object->text.size());
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_CANCELMODE:
        // Whatever the pen was doing with this window stops.
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_SYSKEYDOWN:
        // Shift+F10 asks the window with the focus for its context menu.
        if (wParam == VK_F10 && ce::windows::IsKeyDown(VK_SHIFT))
            SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), -1);
        return 0;
    case WM_SYSKEYUP:
        if (ce::windows::IsMenuKeyRelease(message, lParam))
            if (auto top = ce::windows::TopLevelOf(*object))
                SendMessage(top->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCOMMAND:
        return SystemCommand(window, wParam);
    case WM_CONTEXTMENU:
        // What a child does not answer goes to its parent.
        if ((object->style & WS_CHILD) && object->parent)
            return SendMessage(object->parent, message, wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // A child that does not scroll hands the wheel to its parent.
        if ((object->style & WS_CHILD) && object->parent)
            return SendMessage(object->parent, message, wParam, lParam);
        return 0;
    case WM_PAINT: {
        // The empty paint validates the update region; without it WM_PAINT would keep coming.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH background = object->windowClass->info.hbrBackground;
        // Zero tells the sender that the background is still not erased.
        if (background == nullptr)
            return 0;
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, background);
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(ce::style::WindowText()));
        SetBkColor(dc, GetSysColor(ce::style::WindowFace()));
        // A system brush, which the control must not delete.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(ce::style::WindowFace()));
    }
    }
    return 0;
}
