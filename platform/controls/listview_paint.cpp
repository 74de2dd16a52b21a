// The list view's painting: the header and the rows shown, each with its
// cells, check box and selection.
#include <algorithm>

#include "controls/listview.h"
#include "style/painter.h"
#include "wingdi.h"

namespace ce::controls {

using style::kCellMargin;

// Draws the list inside one BeginPaint/EndPaint pair: the header if the painted area reaches it,
// the rows that meet that area, the blank below the last row, and last the scroll bars. Paint
// turns the painted area into a range of row indexes, and PaintRow fills, highlights and writes
// one row of it. PaintRow relies on the font and the transparent text background that Paint has
// already set in the DC.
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
        // The bottom edge is exclusive, hence the - 1: with rows from y 20, each 10 high, and a
        // bottom of 40, (40 - 1 - 20) / 10 is 1, so the row starting at y 40 stays out. An empty
        // list ends with last at -1 and paints no row.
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
        // Without full-row selection only subitem 0 takes the highlight's text colour; without the
        // focus no cell does.
        bool lit = highlighted && focused_ && (FullRow() || column.subItem == 0);
        SetTextColor(dc, lit ? style::HighlightTextColor() : GetSysColor(style::WindowText()));
        const CellText cellText = model_.Cell(row, column.subItem);
        const std::u16string_view text = cellText.View();
        RECT cell{left + kCellMargin, rect.top, std::min(left + width, right) - kCellMargin, rect.bottom};
        if (column.subItem == 0 && CheckBoxes()) {
            // The state image index sits in bits 12 to 15: 0x2000 gives 2, a checked box, and
            // 0x1000 gives 1, a clear one. Index 0 draws no box, but the text still moves right by
            // the box's room.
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

} // namespace ce::controls
