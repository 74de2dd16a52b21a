/*
 * Keeps a list's columns, rows and cell values in step. The cells lie in one flat array, stride_
 * to a row, and each holds a value that texts_ turns back into text. Pooled texts are counted by
 * the cells showing them, so a cell that is overwritten or removed must drop its value. Whatever
 * changes the columns or the stride must call NoteRoom, since the inline fast path trusts roomy_
 * for its bounds.
 */
#include "controls/listview_model.h"

#include <algorithm>
#include <string_view>

namespace ce::controls {

namespace {

// Longer texts are cut to this length.
constexpr std::size_t kLongestCell = (std::size_t{1} << 30) - 1;

} // namespace

int ListModel::InsertColumn(int at, ListColumn column)
{
    at = std::clamp(at, 0, ColumnCount());
    columns_.insert(columns_.begin() + at, std::move(column));
    // Room is cheap to give before there are rows.
    if (rows_.empty())
        stride_ = std::max(stride_, columns_.size());
    // With rows present the stride stays: at stride 2 a third column leaves roomy_ at 2, and
    // SetCellSlowly widens the rows when that cell first gets a text.
    NoteRoom();
    return at;
}

bool ListModel::DeleteColumn(int column)
{
    if (!HasColumn(column))
        return false;
    columns_.erase(columns_.begin() + column);
    NoteRoom();
    return true;
}

int ListModel::InsertRow(int at, ListRow row)
{
    at = std::clamp(at, 0, RowCount());
    rows_.insert(rows_.begin() + at, row);
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(CellAt(at, 0)), stride_, kNoText);
    // A row put in at or above the mark pushes the marked row down by one.
    if (mark_ >= at)
        ++mark_;
    return at;
}

bool ListModel::DeleteRow(int row)
{
    if (!HasRow(row))
        return false;
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(CellAt(row, 0));
    const auto last = first + static_cast<std::ptrdiff_t>(stride_);
    // Values are dropped before the erase, while they can still be read; otherwise their texts
    // would stay counted in the pool.
    for (auto cell = first; cell != last; ++cell)
        texts_.Drop(*cell);
    cells_.erase(first, last);
    rows_.erase(rows_.begin() + row);
    if (mark_ == row)
        mark_ = -1;
    else if (mark_ > row)
        --mark_;
    return true;
}

// The storage goes too: an emptied list is as small as a new one.
void ListModel::Clear()
{
    rows_ = std::vector<ListRow>();
    cells_ = std::vector<CellValue>();
    texts_.Clear();
    mark_ = -1;
}

// Values move without Take or Drop, as the number of cells showing each text is unchanged. Going
// from stride 2 to 4, row 1 moves from offset 2 to offset 4.
void ListModel::Widen(std::size_t cells)
{
    if (cells <= stride_)
        return;
    std::vector<CellValue> wider(rows_.size() * cells, kNoText);
    for (std::size_t row = 0; row < rows_.size(); ++row)
        std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(row * stride_), stride_,
                    wider.begin() + static_cast<std::ptrdiff_t>(row * cells));
    cells_.swap(wider);
    stride_ = cells;
    NoteRoom();
}

CellText ListModel::Cell(int row, int cell) const
{
    if (!HasRow(row) || cell < 0 || static_cast<std::size_t>(cell) >= stride_)
        return CellText();
    return texts_.Read(cells_[CellAt(row, cell)]);
}

ListModel::CellSet ListModel::SetCellSlowly(int row, int cell, const char16_t* text)
{
    if (!HasRow(row) || !AcceptsCell(cell))
        return CellSet::Refused;
    if (text == nullptr)
        text = u"";
    if (static_cast<std::size_t>(cell) >= stride_) {
        if (text[0] == 0)
            return CellSet::Same;
        Widen(std::max(static_cast<std::size_t>(cell) + 1, columns_.size()));
    }
    // Taken only after Widen, which replaces the array and would leave an earlier reference
    // dangling.
    CellValue& slot = cells_[CellAt(row, cell)];
    if (texts_.Holds(slot, text))
        return CellSet::Same;
    const std::u16string_view whole(text, std::min(std::char_traits<char16_t>::length(text), kLongestCell));
    const CellValue before = slot;
    // Taking before dropping matters when both are the same pooled text: its count goes 1, 2, 1
    // and never reaches 0, so the entry keeps its number.
    slot = texts_.Take(whole);
    texts_.Drop(before);
    // A longer text cut back to what the cell holds is the same.
    return slot != before ? CellSet::Changed : CellSet::Same;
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
