// The list view's rows and their states: inserting, changing, reading and
// deleting them, the selection and check boxes, and the notifications each
// change sends the parent.
#include <algorithm>

#include "controls/common_controls.h"
#include "controls/listview.h"
#include "style/painter.h"
#include "wingdi.h"

namespace ce::controls {

// A clear box becomes checked and a checked one clear, with the
// notifications of any change of state.
bool ListView::ToggleCheck(int row)
{
    // Index 2 becomes 1, and any other index, 0 included, becomes 2. The mask limits the change to
    // the state image bits, so selection and focus stay as they are.
    UINT image = (model_.Row(row).state & LVIS_STATEIMAGEMASK) >> 12;
    return ChangeState(row, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

LRESULT ListView::Notify(UINT code, int row, UINT oldState, UINT newState, UINT changed) const
{
    NMLISTVIEW info{};
    info.iItem = row;
    info.uOldState = oldState;
    info.uNewState = newState;
    info.uChanged = changed;
    // For an index outside the model, lParam stays 0 and the notification still goes out.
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

// Bits outside the mask keep their value: 0x1002 with state 0 and mask 0x2 becomes 0x1000. False
// means that the control is gone, or that the row went while the parent handled LVN_ITEMCHANGING.
// A refusal by the parent returns true, so callers looping over rows carry on with the next one.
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
    // The parent may have changed this same row while it answered, so the state is read again and
    // the mask applied to that; the value computed earlier would undo the parent's change.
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
    // The row count is read on each round because the parent can delete rows during the
    // notifications. A false from ChangeState ends the loop before a member of a destroyed control
    // is touched.
    for (int i = 0; i < model_.RowCount(); ++i)
        if (i != row && (model_.Row(i).state & (LVIS_SELECTED | LVIS_FOCUSED)))
            if (!ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED))
                return false;
    // A row outside the list, such as -1, leaves nothing selected or focused, and that counts as
    // success.
    if (!model_.HasRow(row))
        return true;
    return ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Puts the row in the model and moves the frame before the parent hears of it, so a handler of
// LVN_INSERTITEM already finds the row in place. The caller's state is applied last, through
// ChangeState, so the parent gets the usual state notifications and may refuse them.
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
    // A state of zero is skipped, so a row in a list with check boxes keeps the clear box it was
    // given above. The row is looked up again because the parent may have deleted it on
    // LVN_INSERTITEM.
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
    // The param and the state belong to the whole row, so a call for another column ends once its
    // text is set.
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
    // Only text that really changed repaints the row; setting the same text again succeeds without
    // a repaint.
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
    // Sent while the row is still in the model, so that Notify can fill in the row's param, which
    // a parent may need to free its own data.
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
    // Rows stay in the model until the last one is reported, so every notification carries its
    // row's own index and param. Clearing first would leave Notify with no param to send.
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
    // Row -1 stands for every row.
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
    // Only bits being set count as exclusive: setting 0x3 (focused and selected) in a
    // multiple-selection list gives 0x1, so other rows lose the focus but stay selected. Clearing
    // bits gives 0 and skips the loop. The others are cleared before the row is set.
    if (exclusive != 0)
        for (int i = 0; i < model_.RowCount(); ++i)
            if (i != row && (model_.Row(i).state & exclusive))
                if (!ChangeState(i, 0, exclusive))
                    return FALSE;
    // The notifications sent by the loop may have led the parent to delete rows, so the check is
    // repeated.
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
    // LVNI_ABOVE and LVNI_BELOW give the plain neighbour and look at no state. From start 0, above
    // gives -1.
    if (flags & LVNI_ABOVE)
        return start > 0 && start < count ? start - 1 : -1;
    if (flags & LVNI_BELOW)
        return start >= -1 && start + 1 < count ? start + 1 : -1;
    UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
    // A start of -1 searches from row 0, and start itself is not examined. A row must have all the
    // wanted bits; with none wanted, the next row matches at once.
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

} // namespace ce::controls
