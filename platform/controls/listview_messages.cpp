// The list view's message adapter: each LVM_* and window message routed to
// its operation.
#include "controls/common_controls.h"
#include "controls/listview.h"
#include "wingdi.h"

namespace ce::controls {

// A case that returns has settled the message; one that breaks goes on to DefWindowProc with its
// parameters unchanged.
LRESULT ListView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Narrowing to int brings a -1 sent as WPARAM back as -1, which LVM_GETNEXTITEM needs to start
    // before the first row. Only the messages that carry a row or column in wParam use it.
    const int index = static_cast<int>(wParam);
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
    case WM_STYLECHANGED: // the header or the frame may have come or gone
        Resized();
        return 0;
    case WM_MOUSEWHEEL:
        // Wheel refuses a zero turn, or one towards an end the list has already reached.
        if (Wheel(GET_WHEEL_DELTA_WPARAM(wParam)))
            return 0;
        break; // the parent may scroll what the list cannot
    case WM_MOUSEHWHEEL:
        if (SidewaysWheel(GET_WHEEL_DELTA_WPARAM(wParam)))
            return 0;
        break;
    case WM_CONTEXTMENU:
        // A position of -1 means the menu was asked for from the keyboard. KeyboardTap fails when
        // no row is selected, and the default handling then takes over.
        if (lParam == -1 && KeyboardTap())
            return 0;
        break;
    case WM_GETDLGCODE:
        // Inside a dialog this keeps the arrow keys for moving the selection; otherwise the dialog
        // manager would use them to move the focus.
        return DLGC_WANTARROWS;
    case LVM_INSERTCOLUMNW:
        return InsertColumn(index, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_SETCOLUMNW:
        return SetColumn(index, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_GETCOLUMNW:
        return GetColumn(index, reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN:
        return DeleteColumn(index);
    case LVM_GETCOLUMNWIDTH:
        return ColumnWidth(index);
    case LVM_SETCOLUMNWIDTH:
        // The width is a signed 16-bit number in the low word. Without the SHORT cast,
        // LVSCW_AUTOSIZE (-1) would arrive as 65535 and be taken for a real width.
        return SetColumnWidth(index, static_cast<SHORT>(LOWORD(lParam)));
    case LVM_INSERTITEMW:
        return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_SETITEMW:
        return SetItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMW:
        return GetItem(reinterpret_cast<LVITEM*>(lParam));
    case LVM_GETITEMTEXTW:
        return GetItemText(index, reinterpret_cast<LVITEM*>(lParam));
    case LVM_DELETEITEM:
        return DeleteItem(index);
    case LVM_DELETEALLITEMS:
        return DeleteAllItems();
    case LVM_SETITEMSTATE:
        return SetItemState(index, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMSTATE:
        return ItemState(index, static_cast<UINT>(lParam));
    case LVM_GETNEXTITEM:
        return NextItem(index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return SelectedCount();
    case LVM_GETSELECTIONMARK:
        return SelectionMark();
    case LVM_SETSELECTIONMARK:
        return SetSelectionMark(static_cast<int>(lParam));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
        return HitTest(reinterpret_cast<LVHITTESTINFO*>(lParam));
    case LVM_GETITEMRECT:
        return ItemRect(index, reinterpret_cast<RECT*>(lParam));
    case LVM_GETTOPINDEX:
        return TopIndex();
    case LVM_GETCOUNTPERPAGE:
        return CountPerPage();
    case LVM_ENSUREVISIBLE:
        return EnsureVisible(index);
    case LVM_SCROLL:
        // Both distances are signed: the sideways one passes through INT_PTR so that a scroll to
        // the left stays negative.
        return ScrollBy(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
    case LVM_REDRAWITEMS:
        return RedrawItems(index, static_cast<int>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return ExtendedStyle();
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        // The mask comes in wParam and the style bits in lParam, the reverse of the usual order of
        // value and mask.
        return SetExtendedStyle(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

LRESULT CALLBACK ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProcedure<ListView>(window, message, wParam, lParam);
}

} // namespace ce::controls
