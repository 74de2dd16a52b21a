#include "controls/listview_model.h"

#include <algorithm>

namespace ce::controls {

int ListModel::InsertColumn(int at, ListColumn column)
{
    at = std::clamp(at, 0, ColumnCount());
    columns_.insert(columns_.begin() + at, std::move(column));
    return at;
}

bool ListModel::DeleteColumn(int column)
{
    if (!HasColumn(column))
        return false;
    columns_.erase(columns_.begin() + column);
    return true;
}

int ListModel::InsertRow(int at, ListRow row)
{
    at = std::clamp(at, 0, RowCount());
    rows_.insert(rows_.begin() + at, std::move(row));
    if (mark_ >= at)
        ++mark_;
    return at;
}

bool ListModel::DeleteRow(int row)
{
    if (!HasRow(row))
        return false;
    rows_.erase(rows_.begin() + row);
    if (mark_ == row)
        mark_ = -1;
    else if (mark_ > row)
        --mark_;
    return true;
}

void ListModel::Clear()
{
    rows_.clear();
    mark_ = -1;
}

bool ListModel::SetCell(int row, int cell, std::u16string_view text, bool* changed)
{
    if (!HasRow(row) || !AcceptsCell(cell))
        return false;
    auto& cells = Row(row).cells;
    auto index = static_cast<std::size_t>(cell);
    if (cells.size() <= index) {
        if (text.empty()) {
            if (changed)
                *changed = false;
            return true;
        }
        cells.resize(index + 1);
    }
    bool differs = cells[index] != text;
    if (differs)
        cells[index].assign(text); // reuses the cell's storage
    if (changed)
        *changed = differs;
    return true;
}

int ListModel::SetSelectionMark(int row)
{
    int previous = mark_;
    mark_ = HasRow(row) ? row : -1;
    return previous;
}

int ListModel::TotalWidth() const
{
    int total = 0;
    for (const auto& column : columns_)
        total += std::max(0, column.width);
    return total;
}

} // namespace ce::controls
