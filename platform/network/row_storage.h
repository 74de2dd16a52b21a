// The storage a table's snapshot fills on each dump. It stays from dump to
// dump, so that a steady table's dumps write into pages already mapped, and
// goes back to the allocator once the table has stayed much smaller than it
// for a few dumps, so that one large table does not hold memory for good.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace ce::net {

// Storage up to this size is kept whatever follows: giving it back gains
// little and would cost an allocation on every change.
inline constexpr std::size_t kAlwaysKeptStorageBytes = 64 * 1024;
// A dump that needs less than this part of the storage counts as small.
inline constexpr std::size_t kSmallDumpDivisor = 4;
// This many small dumps in a row give the storage back; a table that only
// dips for a moment keeps it.
inline constexpr int kSmallDumpsBeforeRelease = 3;

template <class Row>
class RowStorage {
public:
    // Empty, with room for about the number of rows the dump expects.
    std::vector<Row>& Refill(std::size_t expected)
    {
        expected_ = expected;
        rows_.clear();
        rows_.reserve(expected);
        return rows_;
    }

    // After a dump: a dump that needed much less than the storage holds,
    // after enough of them in a row, leaves the storage at the rows' size.
    void Settle()
    {
        const std::size_t needed = std::max(rows_.size(), expected_);
        const bool small = CapacityBytes() > kAlwaysKeptStorageBytes && needed < rows_.capacity() / kSmallDumpDivisor;
        smallDumps_ = small ? smallDumps_ + 1 : 0;
        if (smallDumps_ >= kSmallDumpsBeforeRelease) {
            rows_.shrink_to_fit();
            smallDumps_ = 0;
        }
    }

    std::span<Row> Rows() { return rows_; }
    std::size_t CapacityBytes() const { return rows_.capacity() * sizeof(Row); }

private:
    std::vector<Row> rows_;
    std::size_t expected_ = 0;
    int smallDumps_ = 0;
};

} // namespace ce::net
