// What a list view holds: its columns and its rows of text cells, with each
// row's state bits. No drawing and no messages here.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commctrl.h"

namespace ce::controls {

struct ListColumn {
    std::u16string title;
    int width = 0;
    int format = LVCFMT_LEFT;
    int subItem = 0; // the cell it shows
};

struct ListRow {
    // The cells back to back, each its length and then its text: one block a
    // row keeps a long list small, and a refresh that compares every cell
    // touches little memory. A missing cell reads as empty.
    std::u16string cells;
    UINT state = 0;
    LPARAM param = 0;

    std::u16string_view Cell(int index) const;
    // Sets a cell to the NUL-ended text (null reads as empty), adding empty
    // ones before it; whether the text changed.
    bool SetCell(int index, const char16_t* text);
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
    int InsertRow(int at, ListRow row);
    bool DeleteRow(int row);
    void Clear();

    // Cells a row may hold: one per column, and at least the item's own.
    bool AcceptsCell(int cell) const { return cell >= 0 && cell < std::max(1, ColumnCount()); }
    // Sets a cell to the NUL-ended text (null reads as empty); false when the
    // row or cell does not exist. `changed` tells whether the text differs
    // from what was there.
    bool SetCell(int row, int cell, const char16_t* text, bool* changed = nullptr);

    // Where the pen last chose a row; -1 when none. Follows insertions and
    // deletions so that it keeps naming the same row.
    int SelectionMark() const { return mark_; }
    int SetSelectionMark(int row);

    int TotalWidth() const;

private:
    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    int mark_ = -1;
};

} // namespace ce::controls
