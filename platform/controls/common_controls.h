// The window classes of the common controls, and the notification plumbing
// they share.
#pragma once

#include <algorithm>
#include <string_view>

#include "commctrl.h"

namespace ce::controls {

// The procedures of "SysListView32" and "SysTabControl32".
LRESULT CALLBACK ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_NOTIFY to the control's parent, with the header filled in; the parent's
// answer, 0 when there is no parent.
inline LRESULT SendNotify(HWND control, NMHDR& header, UINT code)
{
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    HWND parent = GetParent(control);
    return parent ? SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

// Copies text into a caller's buffer of `limit` characters, terminated; the
// characters copied. Nothing is written to a missing or empty buffer.
inline int CopyText(std::u16string_view text, LPWSTR buffer, int limit)
{
    if (buffer == nullptr || limit <= 0)
        return 0;
    auto count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(limit - 1));
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return static_cast<int>(count);
}

} // namespace ce::controls
