// The list view's geometry and view: where rows, labels and check boxes
// lie, measuring, hit tests and scrolling a row into view.
#include <algorithm>

#include "controls/listview.h"
#include "style/painter.h"
#include "wingdi.h"

namespace ce::controls {

using style::kCellMargin;

// Both heights stay at least 1, because RowAt and ScrollBy divide by rowHeight_. The constructor
// runs this before the first layout, which needs the heights.
void ListView::Measure()
{
    int line = style::LineHeight(font_);
    rowHeight_ = std::max(1, line + style::kRowPadding);
    headerHeight_ = std::max(1, line + style::kHeaderPadding);
}

// Reads the client area from the window itself, whereas Client() returns the one kept by the
// frame's last layout.
FrameContent ListView::Content() const
{
    return FrameContent{ClientOf(window_), RowsTop(), rowHeight_, model_.RowCount(), model_.TotalWidth()};
}

// Without full-row selection only the item's own text takes a tap.
int ListView::LabelRight(HDC dc, int row) const
{
    // The result is in unscrolled pixels, so callers allow for ScrollX(), and dc must already hold
    // the list's font. With a column 100 wide, no check boxes and text 40 wide, it is min(100, 0 +
    // 40 + 4) = 44.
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

RECT ListView::SelectionRect(HDC dc, int row) const
{
    RECT rect = RowRect(row);
    int total = model_.TotalWidth();
    // A full-row highlight ends with the last column; with no column widths to go by it keeps the
    // whole row.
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
    // The bounds test above keeps the difference from going negative, which would round towards
    // the top row. With rows starting at 18, height 16 and top row 5, y = 52 gives 5 + 34 / 16 =
    // 7.
    int row = Top() + (point.y - RowsTop()) / rowHeight_;
    if (!model_.HasRow(row))
        return -1;
    if (!FullRow()) {
        // No paint is under way here, so a memory DC carries the font for measuring the label.
        OwnedDC dc(CreateCompatibleDC(nullptr));
        Selection font(dc.Get(), style::FontOr(font_));
        if (point.x + ScrollX() >= LabelRight(dc.Get(), row))
            return -1;
    }
    return row;
}

void ListView::SetFont(HFONT font, bool redraw)
{
    font_ = font;
    // Must precede ClampScroll, which passes the new row height to the frame.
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
    // Outside flags can combine, such as above and to the left, and any of them rules out a row.
    if (info->flags != 0)
        return -1;
    int row = RowAt(point);
    if (row < 0) {
        // Inside the client area but on no row: the header, a scroll bar, the blank below the last
        // row, or past the label without full-row selection.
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
    // The caller passes the LVIR_* code in rect->left, so it is read before the rectangle is
    // overwritten.
    int code = rect->left;
    RECT bounds = RowRect(row);
    int total = model_.TotalWidth();
    bounds.left = -ScrollX();
    if (total > 0)
        bounds.right = total - ScrollX();
    if (code == LVIR_ICON) {
        bounds.right = bounds.left;
    } else if ((code == LVIR_LABEL || (code == LVIR_SELECTBOUNDS && !FullRow())) && model_.ColumnCount()) {
        // With columns of 80 and 120 scrolled by 30, the whole item spans -30 to 170 and its label
        // -30 to 50.
        bounds.right = bounds.left + model_.Column(0).width;
    }
    *rect = bounds;
    return TRUE;
}

// Scrolls no further than needed: with top row 0 and 5 rows per page, row 7 makes row 3 the top.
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

// Both distances are in pixels. At row height 16, a dy of 20 moves two rows down, -20 two rows up
// and 32 exactly two.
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
    // A zero mask means that style replaces all the bits; otherwise bits outside the mask keep
    // their values.
    if (mask == 0)
        mask = ~DWORD{0};
    exStyle_ = (exStyle_ & ~mask) | (style & mask);
    // Only a real switch of the check box bit touches the rows, so setting the same style again
    // keeps the ticks.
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
    // Rows above the view are skipped and the loop stops at the first one below it, so a huge
    // range costs no more than a screenful.
    for (int row = std::max(first, Top()); row <= last && InView(row); ++row)
        InvalidateRow(row);
    return TRUE;
}

} // namespace ce::controls
