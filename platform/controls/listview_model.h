// What a list view holds: its columns and its rows of text cells, with each
// row's state bits. No drawing and no messages here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "commctrl.h"
#include "controls/listview_cell_texts.h"

namespace ce::controls {

struct ListColumn {
    std::u16string title;
    int width = 0;
    int format = LVCFMT_LEFT;
    int subItem = 0; // the cell it shows
};

// A row's own fields beside its cells.
struct ListRow {
    LPARAM param = 0;
    UINT state = 0;
};

class ListModel {
public:
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    bool HasRow(int row) const { return row >= 0 && row < RowCount(); }
    bool HasColumn(int column) const { return column >= 0 && column < ColumnCount(); }

    const ListRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    ListRow& Row(int row) { return rows_[static_cast<std::size_t>(row)]; }
    const ListColumn& Column(int column) const { return columns_[static_cast<std::size_t>(column)]; }
    ListColumn& Column(int column) { return columns_[static_cast<std::size_t>(column)]; }
    const std::vector<ListColumn>& Columns() const { return columns_; }

    // Inserts before `at`, clamped to the end; the index it landed at.
    int InsertColumn(int at, ListColumn column);
    bool DeleteColumn(int column);
    // A row with no text in any cell.
    int InsertRow(int at, ListRow row);
    bool DeleteRow(int row);
    void Clear();

    // Cells a row may hold: one per column, and at least the item's own.
    bool AcceptsCell(int cell) const { return cell >= 0 && cell < std::max(1, ColumnCount()); }
    // A cell's text; a cell never set, or beyond those the row may hold,
    // reads as empty. Valid until the model next changes.
    CellText Cell(int row, int cell) const;
    // Sets a cell to the NUL-ended text (null reads as empty): Refused when
    // the row or cell does not exist, else whether the text differs from
    // what was there. A refresh mostly writes what is there, which one pass
    // over the text tells, here inline; only a new text is measured and
    // looked up.
    enum class CellSet { Refused, Same, Changed };
    CellSet SetCell(int row, int cell, const char16_t* text)
    {
        return Holds(row, cell, text) ? CellSet::Same : SetCellSlowly(row, cell, text);
    }
    // Whether the cell exists and reads as the NUL-ended text (null reads
    // as empty).
    [[gnu::always_inline]] bool Holds(int row, int cell, const char16_t* text) const
    {
        return static_cast<unsigned>(row) < rows_.size() && static_cast<unsigned>(cell) < roomy_ &&
               texts_.Holds(cells_[CellAt(row, cell)], text != nullptr ? text : u"");
    }

    // Where the pen last chose a row; -1 when none. Follows insertions and
    // deletions so that it keeps naming the same row.
    int SelectionMark() const { return mark_; }
    int SetSelectionMark(int row);

    int TotalWidth() const;

private:
    std::size_t CellAt(int row, int cell) const
    {
        return static_cast<std::size_t>(row) * stride_ + static_cast<std::size_t>(cell);
    }
    CellSet SetCellSlowly(int row, int cell, const char16_t* text);
    // Gives every row room for `cells` cells.
    void Widen(std::size_t cells);
    void NoteRoom() { roomy_ = std::min(stride_, std::max<std::size_t>(1, columns_.size())); }

    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    // Each row's cells, `stride_` a row: as many as any row was given, so
    // that a cell is found at once.
    std::vector<CellValue> cells_;
    std::size_t stride_ = 1;
    // Cells a row both may hold and has room for: those found at once.
    std::size_t roomy_ = 1;
    CellTexts texts_;
    int mark_ = -1;
};

} // namespace ce::controls
