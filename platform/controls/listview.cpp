// The list view's rows: painting them, the pen and keys on them, the
// selection and its notifications, and the message adapter.
#include <algorithm>
#include <optional>
#include <string>

#include "controls/common_controls.h"
#include "controls/listview.h"
#include "style/painter.h"
#include "windows/input.h"
#include "wingdi.h"

namespace ce::controls {

using style::kCellMargin;

void ListView::Measure()
{
    int line = style::LineHeight(font_);
    rowHeight_ = std::max(1, line + style::kRowPadding);
    headerHeight_ = std::max(1, line + style::kHeaderPadding);
}

FrameContent ListView::Content() const
{
    return FrameContent{ClientOf(window_), RowsTop(), rowHeight_, model_.RowCount(), model_.TotalWidth()};
}

RECT ListView::RowRect(int row) const
{
    int top = RowsTop() + (row - Top()) * rowHeight_;
    return RECT{0, top, ContentRight(), top + rowHeight_};
}

// Without full-row selection only the item's own text takes a tap.
int ListView::LabelRight(HDC dc, int row) const
{
    int columnRight = model_.ColumnCount() ? model_.Column(0).width : ContentRight();
    const CellText cell = model_.Cell(row, 0);
    const std::u16string_view text = cell.View();
    SIZE extent{};
    if (!text.empty())
        GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &extent);
    return std::min<int>(columnRight, CheckRoom() + extent.cx + 2 * kCellMargin);
}

// The box sits at the start of the item's own cell, in the middle of the row.
RECT ListView::CheckBoxRect(int row) const
{
    RECT rect = RowRect(row);
    int left = -ScrollX() + kCellMargin;
    int top = rect.top + (rowHeight_ - style::kMarkSide) / 2;
    return RECT{left, top, left + style::kMarkSide, top + style::kMarkSide};
}

// A clear box becomes checked and a checked one clear, with the
// notifications of any change of state.
bool ListView::ToggleCheck(int row)
{
    UINT image = (model_.Row(row).state & LVIS_STATEIMAGEMASK) >> 12;
    return ChangeState(row, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

RECT ListView::SelectionRect(HDC dc, int row) const
{
    RECT rect = RowRect(row);
    int total = model_.TotalWidth();
    if (FullRow())
        rect.right = total > 0 ? std::min<LONG>(rect.right, total - ScrollX()) : rect.right;
    else
        rect.right = std::min<LONG>(rect.right, LabelRight(dc, row) - ScrollX());
    // The check box stands outside the highlight.
    if (CheckBoxes())
        rect.left = std::max<LONG>(rect.left, CheckRoom() - ScrollX());
    return rect;
}

int ListView::RowAt(POINT point) const
{
    RECT client = Client();
    const Areas& areas = frame_.Current();
    if (!Contains(client, point) || point.y < RowsTop() || point.y >= areas.rowsBottom || point.x >= areas.contentRight)
        return -1;
    int row = Top() + (point.y - RowsTop()) / rowHeight_;
    if (!model_.HasRow(row))
        return -1;
    if (!FullRow()) {
        OwnedDC dc(CreateCompatibleDC(nullptr));
        Selection font(dc.Get(), style::FontOr(font_));
        if (point.x + ScrollX() >= LabelRight(dc.Get(), row))
            return -1;
    }
    return row;
}

void ListView::InvalidateRow(int row) const
{
    if (!InView(row))
        return;
    RECT rect = RowRect(row);
    InvalidateRect(window_, &rect, FALSE);
}

void ListView::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (dc != nullptr) {
        Selection font(dc, style::FontOr(font_));
        SetBkMode(dc, TRANSPARENT);
        RECT client = Client();
        const RECT& area = paint.rcPaint;
        if (HasHeader() && area.top < RowsTop())
            PaintHeader(dc, client);
        // Only the rows that meet the area being painted.
        const Areas& areas = frame_.Current();
        int rowsTop = RowsTop();
        int top = Top();
        int first = top + std::max(0, static_cast<int>(area.top) - rowsTop) / rowHeight_;
        int last = top + std::max(0, std::min<int>(area.bottom, areas.rowsBottom) - 1 - rowsTop) / rowHeight_;
        last = std::min(last, model_.RowCount() - 1);
        for (int row = first; row <= last; ++row)
            PaintRow(dc, row);
        int rowsEnd = rowsTop + std::max(0, model_.RowCount() - top) * rowHeight_;
        RECT blank{0, std::min(rowsEnd, areas.rowsBottom), areas.contentRight, areas.rowsBottom};
        if (blank.top < blank.bottom)
            FillRect(dc, &blank, GetSysColorBrush(style::WindowFace()));
        frame_.Paint(dc);
    }
    EndPaint(window_, &paint);
}

void ListView::PaintRow(HDC dc, int row) const
{
    RECT rect = RowRect(row);
    FillRect(dc, &rect, GetSysColorBrush(style::WindowFace()));
    const ListRow& data = model_.Row(row);
    bool highlighted = (data.state & LVIS_SELECTED) && ShowsSelection();
    if (highlighted) {
        RECT selection = SelectionRect(dc, row);
        if (focused_)
            style::FillHighlight(dc, selection);
        else
            FillRect(dc, &selection, GetSysColorBrush(style::InactiveSelection()));
    }
    int right = ContentRight();
    int left = -ScrollX();
    for (int i = 0; i < model_.ColumnCount() && left < right; ++i) {
        const ListColumn& column = model_.Column(i);
        int width = std::max(0, column.width);
        bool lit = highlighted && focused_ && (FullRow() || column.subItem == 0);
        SetTextColor(dc, lit ? style::HighlightTextColor() : GetSysColor(style::WindowText()));
        const CellText cellText = model_.Cell(row, column.subItem);
        const std::u16string_view text = cellText.View();
        RECT cell{left + kCellMargin, rect.top, std::min(left + width, right) - kCellMargin, rect.bottom};
        if (column.subItem == 0 && CheckBoxes()) {
            UINT image = (data.state & LVIS_STATEIMAGEMASK) >> 12;
            RECT box = CheckBoxRect(row);
            if (image != 0)
                style::DrawCheckBox(dc, box.left, box.top, image == 2 ? BST_CHECKED : BST_UNCHECKED, false);
            cell.left += CheckRoom();
        }
        if (!text.empty() && cell.left < cell.right)
            DrawText(dc, text.data(), static_cast<int>(text.size()), &cell, kCellFormat | AlignmentOf(column.format));
        left += width;
    }
}

void ListView::OnPenDown(POINT point)
{
    if (frame_.PenDown(point))
        return;
    penOnRows_ = true;
    SetCapture(window_);
    int row = RowAt(point);
    if (row < 0)
        return;
    if (!SelectOnly(row))
        return;
    model_.SetSelectionMark(row);
    if (CheckBoxes() && Contains(CheckBoxRect(row), point))
        ToggleCheck(row);
}

void ListView::OnPenMove(POINT point, bool)
{
    frame_.PenMove(point);
}

void ListView::OnPenUp(POINT point)
{
    bool onRows = std::exchange(penOnRows_, false);
    frame_.PenLifted();
    if (GetCapture() == window_)
        ReleaseCapture();
    if (onRows)
        NotifyClick(NM_CLICK, point);
}

void ListView::OnCaptureLost()
{
    penOnRows_ = false;
    frame_.PenLifted();
}

// The second tap of a double tap is a tap too, and the parent hears of the
// double tap as it comes down.
void ListView::OnDoubleTap(POINT point)
{
    AliveGuard guard(*this);
    OnPenDown(point);
    if (!guard.Gone())
        NotifyClick(NM_DBLCLK, point);
}

void ListView::OnKeyDown(WPARAM key)
{
    int count = model_.RowCount();
    if (key == VK_RETURN) {
        NMHDR header{};
        SendNotify(window_, header, NM_RETURN);
        return;
    }
    if (key == VK_SPACE && CheckBoxes()) {
        int mark = model_.SelectionMark();
        int row = model_.HasRow(mark) ? mark : static_cast<int>(NextItem(-1, LVNI_SELECTED));
        if (model_.HasRow(row))
            ToggleCheck(row);
        return;
    }
    if (count == 0)
        return;
    std::optional<int> next = RowForKey(key, model_.SelectionMark());
    if (!next)
        return;
    int row = std::clamp(*next, 0, count - 1);
    if (!SelectOnly(row))
        return;
    model_.SetSelectionMark(row);
    EnsureVisible(row);
}

// The row a moving key chooses, from the selection mark (-1: none), before
// it is held to the rows there are; none for a key that does not move. Page
// Up and Page Down go to the first or last row wholly in view, and from
// there a page on, the row they leave staying in sight. Ctrl changes
// nothing: with one selection, Ctrl+Home and Ctrl+End are Home and End.
std::optional<int> ListView::RowForKey(WPARAM key, int mark) const
{
    const int firstShown = Top();
    const int lastShown = std::min(model_.RowCount(), Top() + frame_.PerPage()) - 1;
    const int page = std::max(1, frame_.PerPage() - 1);
    switch (key) {
    case VK_UP:
        return mark < 0 ? 0 : mark - 1;
    case VK_DOWN:
        return mark < 0 ? 0 : mark + 1;
    case VK_HOME:
        return 0;
    case VK_END:
        return model_.RowCount() - 1;
    case VK_PRIOR:
        return mark < 0 || mark > firstShown ? firstShown : mark - page;
    case VK_NEXT:
        return mark < lastShown ? lastShown : mark + page;
    }
    return std::nullopt;
}

bool ListView::Wheel(int turn)
{
    bool up = turn > 0;
    if (turn == 0 || (up ? Top() <= 0 : Top() >= frame_.MaxTop())) {
        wheelRest_ = 0;
        return false;
    }
    if (wheelRest_ != 0 && (wheelRest_ > 0) != up)
        wheelRest_ = 0; // a turn back starts afresh
    constexpr int kPerRow = WHEEL_DELTA / style::kWheelRows;
    wheelRest_ += turn;
    int rows = wheelRest_ / kPerRow;
    wheelRest_ -= rows * kPerRow;
    frame_.ScrollTo(Top() - rows);
    return true;
}

bool ListView::SidewaysWheel(int turn)
{
    bool right = turn > 0;
    if (turn == 0 || (right ? ScrollX() >= frame_.MaxScrollX() : ScrollX() <= 0)) {
        sidewaysRest_ = 0;
        return false;
    }
    if (sidewaysRest_ != 0 && (sidewaysRest_ > 0) != right)
        sidewaysRest_ = 0; // a turn back starts afresh
    sidewaysRest_ += turn * style::kWheelSidewaysPixels;
    int pixels = sidewaysRest_ / WHEEL_DELTA;
    sidewaysRest_ -= pixels * WHEEL_DELTA;
    frame_.ScrollSidewaysTo(ScrollX() + pixels);
    return true;
}

// The parent hears NM_CLICK as for a tap in the middle of the selected row's
// item, and the message's position says so, since a parent may read it back
// (GetMessagePos) to find the row.
bool ListView::KeyboardTap()
{
    int row = static_cast<int>(NextItem(-1, LVNI_SELECTED));
    if (!model_.HasRow(row))
        return false;
    EnsureVisible(row);
    int labelRight = 0;
    {
        OwnedDC dc(CreateCompatibleDC(nullptr));
        Selection font(dc.Get(), style::FontOr(font_));
        labelRight = LabelRight(dc.Get(), row);
    }
    if (labelRight - ScrollX() <= CheckRoom())
        frame_.ScrollSidewaysTo(0); // the item is out of sight on the left
    int left = std::max(0, CheckRoom() - ScrollX());
    int right = std::max(left + 1, std::min(labelRight - ScrollX(), ContentRight()));
    RECT rect = RowRect(row);
    POINT point{(left + right) / 2, (rect.top + rect.bottom) / 2};
    POINT screen = point;
    ClientToScreen(window_, &screen);
    windows::MessagePositionScope at(screen);
    NotifyClick(NM_CLICK, point);
    return true;
}

void ListView::OnFocusChanged(bool focused)
{
    focused_ = focused;
    frame_.InvalidateRows(); // the selection changes colour
    NMHDR header{};
    SendNotify(window_, header, focused ? NM_SETFOCUS : NM_KILLFOCUS);
}

void ListView::SetFont(HFONT font, bool redraw)
{
    font_ = font;
    Measure();
    ClampScroll();
    if (redraw)
        RedrawAll();
}

void ListView::Resized()
{
    ClampScroll();
    InvalidateRect(window_, nullptr, FALSE);
}

LRESULT ListView::Notify(UINT code, int row, UINT oldState, UINT newState, UINT changed) const
{
    NMLISTVIEW info{};
    info.iItem = row;
    info.uOldState = oldState;
    info.uNewState = newState;
    info.uChanged = changed;
    if (model_.HasRow(row))
        info.lParam = model_.Row(row).param;
    return SendNotify(window_, info.hdr, code);
}

void ListView::NotifyClick(UINT code, POINT point) const
{
    NMITEMACTIVATE info{};
    info.iItem = RowAt(point);
    info.iSubItem = std::max(0, ColumnAt(point.x));
    info.ptAction = point;
    SendNotify(window_, info.hdr, code);
}

bool ListView::ChangeState(int row, UINT state, UINT mask)
{
    UINT old = model_.Row(row).state;
    UINT now = (old & ~mask) | (state & mask);
    if (now == old)
        return true;
    AliveGuard guard(*this);
    if (Notify(LVN_ITEMCHANGING, row, old, now, LVIF_STATE) != 0)
        return !guard.Gone(); // the parent refused
    if (guard.Gone() || !model_.HasRow(row))
        return false;
    old = model_.Row(row).state;
    now = (old & ~mask) | (state & mask);
    model_.Row(row).state = now;
    InvalidateRow(row);
    Notify(LVN_ITEMCHANGED, row, old, now, LVIF_STATE);
    return !guard.Gone();
}

// A tap chooses one row: every other row loses its selection and focus.
bool ListView::SelectOnly(int row)
{
    for (int i = 0; i < model_.RowCount(); ++i)
        if (i != row && (model_.Row(i).state & (LVIS_SELECTED | LVIS_FOCUSED)))
            if (!ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED))
                return false;
    if (!model_.HasRow(row))
        return true;
    return ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

LRESULT ListView::InsertItem(const LVITEM* item)
{
    if (item == nullptr || item->iItem < 0 || item->iSubItem != 0)
        return -1;
    ListRow row;
    if (item->mask & LVIF_PARAM)
        row.param = item->lParam;
    UINT state = (item->mask & LVIF_STATE) ? (item->state & item->stateMask) : 0;
    if (CheckBoxes())
        row.state = INDEXTOSTATEIMAGEMASK(1); // a clear box until told otherwise
    int index = model_.InsertRow(item->iItem, row);
    if (item->mask & LVIF_TEXT)
        model_.SetCell(index, 0, item->pszText);
    frame_.RowsMoved(Content(), index);
    AliveGuard guard(*this);
    Notify(LVN_INSERTITEM, index, 0, 0, 0);
    if (guard.Gone())
        return index;
    if (state != 0 && model_.HasRow(index))
        ChangeState(index, state, item->stateMask);
    return index;
}

LRESULT ListView::SetItem(const LVITEM* item)
{
    if (item == nullptr || !model_.HasRow(item->iItem))
        return FALSE;
    if (item->mask & LVIF_TEXT) {
        if (SetItemText(item->iItem, item) == FALSE)
            return FALSE;
    }
    if (item->iSubItem != 0)
        return TRUE;
    if (item->mask & LVIF_PARAM)
        model_.Row(item->iItem).param = item->lParam;
    if (item->mask & LVIF_STATE)
        return SetItemState(item->iItem, item);
    return TRUE;
}

LRESULT ListView::GetItem(LVITEM* item) const
{
    if (item == nullptr || !model_.HasRow(item->iItem))
        return FALSE;
    const ListRow& row = model_.Row(item->iItem);
    if (item->mask & LVIF_TEXT)
        CopyText(model_.Cell(item->iItem, item->iSubItem).View(), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_STATE)
        item->state = row.state & item->stateMask;
    if (item->mask & LVIF_PARAM)
        item->lParam = row.param;
    return TRUE;
}

LRESULT ListView::ChangeItemText(int row, const LVITEM* item)
{
    if (item == nullptr)
        return FALSE;
    switch (model_.SetCell(row, item->iSubItem, item->pszText)) {
    case ListModel::CellSet::Refused:
        return FALSE;
    case ListModel::CellSet::Changed:
        InvalidateRow(row);
        return TRUE;
    case ListModel::CellSet::Same:
        break;
    }
    return TRUE;
}

LRESULT ListView::GetItemText(int row, LVITEM* item) const
{
    if (item == nullptr)
        return 0;
    return CopyText(model_.Cell(row, item->iSubItem).View(), item->pszText, item->cchTextMax);
}

LRESULT ListView::DeleteItem(int row)
{
    if (!model_.HasRow(row))
        return FALSE;
    AliveGuard guard(*this);
    Notify(LVN_DELETEITEM, row, 0, 0, 0);
    if (guard.Gone() || !model_.DeleteRow(row))
        return FALSE;
    frame_.RowsMoved(Content(), row);
    return TRUE;
}

LRESULT ListView::DeleteAllItems()
{
    AliveGuard guard(*this);
    NMLISTVIEW info{};
    info.iItem = -1;
    // A parent that answers TRUE does not want each row reported.
    bool each = SendNotify(window_, info.hdr, LVN_DELETEALLITEMS) == 0;
    if (guard.Gone())
        return FALSE;
    for (int row = 0; each && row < model_.RowCount(); ++row) {
        Notify(LVN_DELETEITEM, row, 0, 0, 0);
        if (guard.Gone())
            return FALSE;
    }
    model_.Clear();
    frame_.Emptied(Content());
    return TRUE;
}

LRESULT ListView::SetItemState(int row, const LVITEM* item)
{
    if (item == nullptr)
        return FALSE;
    UINT mask = item->stateMask;
    UINT state = item->state;
    if (row == -1) {
        for (int i = 0; i < model_.RowCount(); ++i)
            if (!ChangeState(i, state, mask))
                return FALSE;
        return TRUE;
    }
    if (!model_.HasRow(row))
        return FALSE;
    bool single = StyleOf(window_) & LVS_SINGLESEL;
    // Only one row holds the focus, and in a single-selection list only one is selected.
    UINT exclusive = (mask & state & LVIS_FOCUSED) | (single ? (mask & state & LVIS_SELECTED) : 0);
    if (exclusive != 0)
        for (int i = 0; i < model_.RowCount(); ++i)
            if (i != row && (model_.Row(i).state & exclusive))
                if (!ChangeState(i, 0, exclusive))
                    return FALSE;
    if (!model_.HasRow(row))
        return FALSE;
    return ChangeState(row, state, mask) ? TRUE : FALSE;
}

LRESULT ListView::ItemState(int row, UINT mask) const
{
    return model_.HasRow(row) ? static_cast<LRESULT>(model_.Row(row).state & mask) : 0;
}

LRESULT ListView::NextItem(int start, UINT flags) const
{
    int count = model_.RowCount();
    if (flags & LVNI_ABOVE)
        return start > 0 && start < count ? start - 1 : -1;
    if (flags & LVNI_BELOW)
        return start >= -1 && start + 1 < count ? start + 1 : -1;
    UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
    for (int row = std::max(0, start + 1); row < count; ++row)
        if ((model_.Row(row).state & wanted) == wanted)
            return row;
    return -1;
}

LRESULT ListView::SelectedCount() const
{
    int selected = 0;
    for (int row = 0; row < model_.RowCount(); ++row)
        selected += (model_.Row(row).state & LVIS_SELECTED) ? 1 : 0;
    return selected;
}

LRESULT ListView::HitTest(LVHITTESTINFO* info) const
{
    if (info == nullptr)
        return -1;
    RECT client = Client();
    POINT point = info->pt;
    info->flags = 0;
    info->iItem = -1;
    info->iSubItem = 0;
    if (point.y < client.top)
        info->flags |= LVHT_ABOVE;
    if (point.y >= client.bottom)
        info->flags |= LVHT_BELOW;
    if (point.x < client.left)
        info->flags |= LVHT_TOLEFT;
    if (point.x >= client.right)
        info->flags |= LVHT_TORIGHT;
    if (info->flags != 0)
        return -1;
    int row = RowAt(point);
    if (row < 0) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    info->flags = LVHT_ONITEMLABEL;
    info->iItem = row;
    info->iSubItem = std::max(0, ColumnAt(point.x));
    return row;
}

LRESULT ListView::ItemRect(int row, RECT* rect) const
{
    if (rect == nullptr || !model_.HasRow(row))
        return FALSE;
    int code = rect->left;
    RECT bounds = RowRect(row);
    int total = model_.TotalWidth();
    bounds.left = -ScrollX();
    if (total > 0)
        bounds.right = total - ScrollX();
    if (code == LVIR_ICON) {
        bounds.right = bounds.left;
    } else if ((code == LVIR_LABEL || (code == LVIR_SELECTBOUNDS && !FullRow())) && model_.ColumnCount()) {
        bounds.right = bounds.left + model_.Column(0).width;
    }
    *rect = bounds;
    return TRUE;
}

LRESULT ListView::EnsureVisible(int row)
{
    if (!model_.HasRow(row))
        return FALSE;
    int perPage = frame_.PerPage();
    if (row < Top())
        frame_.ScrollTo(row);
    else if (row >= Top() + perPage)
        frame_.ScrollTo(row - perPage + 1);
    return TRUE;
}

LRESULT ListView::ScrollBy(int dx, int dy)
{
    // Whole rows; a part of a row counts as one.
    int rows = dy / rowHeight_ + (dy % rowHeight_ > 0 ? 1 : 0) - (dy % rowHeight_ < 0 ? 1 : 0);
    frame_.ScrollTo(Top() + rows);
    frame_.ScrollSidewaysTo(ScrollX() + dx);
    return TRUE;
}

LRESULT ListView::SetExtendedStyle(DWORD mask, DWORD style)
{
    DWORD previous = exStyle_;
    if (mask == 0)
        mask = ~DWORD{0};
    exStyle_ = (exStyle_ & ~mask) | (style & mask);
    if ((exStyle_ ^ previous) & LVS_EX_CHECKBOXES) {
        // Check boxes come clear and go with their state.
        for (int row = 0; row < model_.RowCount(); ++row) {
            UINT& state = model_.Row(row).state;
            if (!CheckBoxes())
                state &= ~LVIS_STATEIMAGEMASK;
            else if (!(state & LVIS_STATEIMAGEMASK))
                state |= INDEXTOSTATEIMAGEMASK(1);
        }
    }
    if (exStyle_ != previous)
        frame_.InvalidateRows();
    return static_cast<LRESULT>(previous);
}

LRESULT ListView::RedrawItems(int first, int last) const
{
    for (int row = std::max(first, Top()); row <= last && InView(row); ++row)
        InvalidateRow(row);
    return TRUE;
}

LRESULT ListView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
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
        if (Wheel(GET_WHEEL_DELTA_WPARAM(wParam)))
            return 0;
        break; // the parent may scroll what the list cannot
    case WM_MOUSEHWHEEL:
        if (SidewaysWheel(GET_WHEEL_DELTA_WPARAM(wParam)))
            return 0;
        break;
    case WM_CONTEXTMENU:
        if (lParam == -1 && KeyboardTap())
            return 0;
        break;
    case WM_GETDLGCODE:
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
        return ScrollBy(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
    case LVM_REDRAWITEMS:
        return RedrawItems(index, static_cast<int>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return ExtendedStyle();
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return SetExtendedStyle(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    }
    return DefWindowProc(window_, message, wParam, lParam);
}

LRESULT CALLBACK ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ControlProcedure<ListView>(window, message, wParam, lParam);
}

} // namespace ce::controls
