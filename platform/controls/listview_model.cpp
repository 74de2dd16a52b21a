#include "controls/listview_model.h"

#include <algorithm>

namespace ce::controls {

namespace {

// A cell's length takes one unit below 0x8000, else two of 15 bits each.
constexpr std::size_t kLongCell = 0x8000;
constexpr std::size_t kLongestCell = (std::size_t{1} << 30) - 1;

std::size_t ReadLength(std::u16string_view cells, std::size_t& at)
{
    const std::size_t first = cells[at++];
    if (first < kLongCell)
        return first;
    if (at >= cells.size()) // a long length cut short, which SetCell never writes
        return 0;
    return ((first & 0x7FFF) << 15) | cells[at++];
}

std::u16string_view LengthUnits(std::size_t length, char16_t (&units)[2])
{
    if (length < kLongCell) {
        units[0] = static_cast<char16_t>(length);
        return {units, 1};
    }
    units[0] = static_cast<char16_t>(kLongCell | (length >> 15));
    units[1] = static_cast<char16_t>(length & 0x7FFF);
    return {units, 2};
}

// Where the cell's length starts, or the row's end; `found` counts the
// cells passed on the way.
std::size_t FindCell(std::u16string_view cells, int index, int& found)
{
    std::size_t at = 0;
    int passed = 0;
    for (; passed < index && at < cells.size(); ++passed) {
        const std::size_t length = ReadLength(cells, at);
        at += length;
    }
    found = passed;
    return at;
}

} // namespace

std::u16string_view ListRow::Cell(int index) const
{
    const std::u16string_view all(cells);
    int found = 0;
    std::size_t at = index >= 0 ? FindCell(all, index, found) : all.size();
    if (at >= all.size())
        return {};
    const std::size_t length = ReadLength(all, at);
    return all.substr(at, length);
}

bool ListRow::SetCell(int index, const char16_t* text)
{
    if (text == nullptr)
        text = u"";
    char16_t units[2];
    int found = 0;
    std::size_t at = FindCell(cells, index, found);
    if (at >= cells.size()) {
        const std::u16string_view whole(text, std::char_traits<char16_t>::length(text));
        if (whole.empty())
            return false;
        const std::u16string_view cut = whole.substr(0, kLongestCell);
        cells.append(static_cast<std::size_t>(index - found), u'\0'); // empty cells before it
        cells.append(LengthUnits(cut.size(), units));
        cells.append(cut);
        return true;
    }
    const std::size_t start = at;
    const std::size_t length = ReadLength(cells, at);
    // One pass while the text reads as the cell, with no length first: a
    // refresh mostly writes what is there. The text's end differs from every
    // unit a cell holds, so the text is never read past it.
    const char16_t* cell = cells.data() + at;
    std::size_t same = 0;
    while (same < length && text[same] == cell[same])
        ++same;
    if (same == length && text[same] == 0)
        return false;
    const std::u16string_view cut(text, std::min(same + std::char_traits<char16_t>::length(text + same), kLongestCell));
    if (same == length && cut.size() == length)
        return false; // a longer text cut back to what the cell holds
    cells.replace(at, length, cut);
    cells.replace(start, at - start, LengthUnits(cut.size(), units));
    return true;
}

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

bool ListModel::SetCell(int row, int cell, const char16_t* text, bool* changed)
{
    if (!HasRow(row) || !AcceptsCell(cell))
        return false;
    ListRow& target = Row(row);
    // A refresh sets rows in order: the next row's cells are fetched while
    // this one's are compared, which a long list would otherwise wait for.
    if (cell == 0 && HasRow(row + 1)) {
        const std::u16string& following = Row(row + 1).cells;
        constexpr std::size_t kLineUnits = 64 / sizeof(char16_t);
        for (std::size_t at = 0; at < following.size(); at += kLineUnits)
            __builtin_prefetch(following.data() + at);
    }
    const bool differs = target.SetCell(cell, text);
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
