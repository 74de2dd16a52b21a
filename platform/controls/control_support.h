// Small helpers that every basic control uses.
#pragma once

#include <algorithm>
#include <string>

#include "drawing/gdi_guard.h"
#include "windows/control_procedure.h"
#include "windows/points.h"
#include "winuser.h"

namespace ce::controls {

using gdi::OwnedBitmap;
using gdi::OwnedDC;
using gdi::OwnedIcon;
using gdi::Selection;
using windows::AliveGuard;
using windows::ClientOf;
using windows::Contains;
using windows::Control;
using windows::ControlProcedure;
using windows::kControlExtraBytes;
using windows::PointFrom;

// The window's text, as the window manager keeps it.
inline std::u16string WindowText(HWND window)
{
    int length = GetWindowTextLength(window);
    if (length <= 0)
        return std::u16string();
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowText(window, text.data(), length + 1), 0)));
    return text;
}

inline DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
}

// WM_COMMAND to the parent, with the control's id and handle.
inline void NotifyParent(HWND control, WORD code)
{
    if (HWND parent = GetParent(control))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

} // namespace ce::controls
