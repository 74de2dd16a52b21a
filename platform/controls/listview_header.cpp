// The list view's header: the row of column titles, which moves sideways
// with the cells, and the column messages.
#include <algorithm>

#include "controls/common_controls.h"
#include "controls/listview.h"
#include "style/painter.h"
#include "wingdi.h"

namespace ce::controls {

using style::kCellMargin;

// Only the justify bits are compared, so other flags in the format don't matter; left and any
// unmatched value both come out as DT_LEFT.
UINT AlignmentOf(int format)
{
    switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        return DT_RIGHT;
    case LVCFMT_CENTER:
        return DT_CENTER;
    }
    return DT_LEFT;
}

// Columns are laid out from -ScrollX(), the same walk ColumnAt makes, so the two must stay in step
// or a tap lands on the wrong title. With a scroll of 30 and widths 100 and 50, the columns span
// -30 to 70 and 70 to 120.
void ListView::PaintHeader(HDC dc, const RECT& client) const
{
    int height = RowsTop();
    int right = ContentRight();
    RECT face{0, 0, right, height};
    FillRect(dc, &face, GetSysColorBrush(style::HeaderFace()));
    SetTextColor(dc, GetSysColor(style::ButtonText()));
    int left = -ScrollX();
    for (const ListColumn& column : model_.Columns()) {
        // Columns only go rightwards from here, so once one starts at the content's right edge
        // none of the rest can show.
        if (left >= right)
            break;
        int width = std::max(0, column.width);
        // The title stops a margin short of the column's end or the content's, whichever comes
        // first, and leaves the lowest pixel row to the bottom line.
        RECT text{left + kCellMargin, 0, std::min(left + width, right) - kCellMargin, height - 1};
        DrawText(dc, column.title.c_str(), static_cast<int>(column.title.size()), &text,
                 kCellFormat | AlignmentOf(column.format));
        RECT divider{left + width - 1, 0, left + width, height - 1};
        FillRect(dc, &divider, GetSysColorBrush(style::HeaderLine()));
        left += width;
    }
    RECT bottom{0, height - 1, std::max<LONG>(right, client.left), height};
    FillRect(dc, &bottom, GetSysColorBrush(style::Line()));
}

// Each column owns its left edge but not its right, so a shared edge belongs to the later column
// and a column of width 0 is never hit. An x past the last column gives -1.
int ListView::ColumnAt(int x) const
{
    int left = -ScrollX();
    for (int i = 0; i < model_.ColumnCount(); ++i) {
        int right = left + std::max(0, model_.Column(i).width);
        if (x >= left && x < right)
            return i;
        left = right;
    }
    return -1;
}

LRESULT ListView::InsertColumn(int at, const LVCOLUMN* column)
{
    if (column == nullptr || at < 0)
        return -1;
    ListColumn added;
    if (column->mask & LVCF_TEXT)
        added.title = TextOf(column->pszText);
    if (column->mask & LVCF_WIDTH)
        added.width = std::max(0, column->cx);
    if (column->mask & LVCF_FMT)
        added.format = column->fmt;
    added.subItem = (column->mask & LVCF_SUBITEM) ? std::max(0, column->iSubItem) : at;
    int index = model_.InsertColumn(at, std::move(added));
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    // The index may be lower than the one asked for, because the model clamps it: asking for 9 in
    // a list of two columns gives 2.
    return index;
}

// Fields whose mask bit is clear keep their values. A new subItem only points the column at
// another cell; no cell text moves.
LRESULT ListView::SetColumn(int index, const LVCOLUMN* column)
{
    if (column == nullptr || !model_.HasColumn(index))
        return FALSE;
    ListColumn& target = model_.Column(index);
    if (column->mask & LVCF_TEXT)
        target.title = TextOf(column->pszText);
    if (column->mask & LVCF_WIDTH)
        target.width = std::max(0, column->cx);
    if (column->mask & LVCF_FMT)
        target.format = column->fmt;
    if (column->mask & LVCF_SUBITEM)
        target.subItem = std::max(0, column->iSubItem);
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    return TRUE;
}

LRESULT ListView::GetColumn(int index, LVCOLUMN* column) const
{
    if (column == nullptr || !model_.HasColumn(index))
        return FALSE;
    const ListColumn& source = model_.Column(index);
    if (column->mask & LVCF_TEXT)
        CopyText(source.title, column->pszText, column->cchTextMax);
    if (column->mask & LVCF_WIDTH)
        column->cx = source.width;
    if (column->mask & LVCF_FMT)
        column->fmt = source.format;
    if (column->mask & LVCF_SUBITEM)
        column->iSubItem = source.subItem;
    return TRUE;
}

// The row cells stay as they are, and the remaining columns still find theirs through subItem, not
// through their position.
LRESULT ListView::DeleteColumn(int index)
{
    if (!model_.DeleteColumn(index))
        return FALSE;
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    return TRUE;
}

LRESULT ListView::SetColumnWidth(int index, int width)
{
    if (!model_.HasColumn(index))
        return FALSE;
    ListColumn& column = model_.Column(index);
    // Both automatic widths are negative numbers, so they must be recognised before the clamp
    // below turns other negative widths into 0.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        OwnedDC dc(CreateCompatibleDC(nullptr));
        // The list's own font has to be selected, or the measured widths would not fit the drawn
        // text. Declared after the DC, the selection is destroyed before it.
        Selection font(dc.Get(), style::FontOr(font_));
        auto measure = [&](std::u16string_view text) {
            SIZE extent{};
            if (!text.empty())
                GetTextExtentPoint32(dc.Get(), text.data(), static_cast<int>(text.size()), &extent);
            return static_cast<int>(extent.cx) + 2 * kCellMargin;
        };
        // The title counts only for LVSCW_AUTOSIZE_USEHEADER; the cells count for both. A 60 pixel
        // title over a widest cell of 45 gives 60 plus two margins, while LVSCW_AUTOSIZE gives 45
        // plus two margins.
        width = width == LVSCW_AUTOSIZE_USEHEADER ? measure(column.title) : 0;
        // Every row is measured, so the cost grows with the list. The temporary CellText lives
        // until the call ends, which keeps its view valid while measuring.
        for (int row = 0; row < model_.RowCount(); ++row)
            width = std::max(width, measure(model_.Cell(row, column.subItem).View()));
    }
    column.width = std::max(0, width);
    InvalidateRect(window_, nullptr, FALSE);
    ClampScroll();
    return TRUE;
}

} // namespace ce::controls
