// The storage a table's snapshot fills on each dump. It stays from dump to
// dump, so that a steady table's dumps write into pages already mapped, and
// goes back to the allocator once the table has stayed much smaller than it
// for a few dumps, so that one large table does not hold memory for good.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

namespace ce::net {

// Storage up to this size is kept whatever follows: giving it back gains
// little and would cost an allocation on every change.
inline constexpr std::size_t kAlwaysKeptStorageBytes = 64 * 1024;
// A dump that needs less than this part of the storage counts as small.
inline constexpr std::size_t kSmallDumpDivisor = 4;
// This many small dumps in a row give the storage back; a table that only
// dips for a moment keeps it.
inline constexpr int kSmallDumpsBeforeRelease = 3;

// Rows are plain records, copied as bytes; the storage is not cleared, since
// every row is written before it is read.
template <class Row>
class RowStorage {
    static_assert(std::is_trivially_copyable_v<Row>);

public:
    // Empty, with room for about the number of rows the dump expects.
    void Refill(std::size_t expected)
    {
        expected_ = expected;
        size_ = 0;
        if (expected > capacity_) {
            Reallocate(expected);
        }
    }

    // Called once for each socket of a dump, so the common case is inline.
    void Append(const Row& row)
    {
        if (size_ == capacity_) {
            Reallocate(capacity_ * 2 + 16);
        }
        rows_[size_++] = row;
    }

    // Drops the rows from `count` on.
    void Truncate(std::size_t count) { size_ = std::min(size_, count); }

    // After a dump: a dump that needed much less than the storage holds,
    // after enough of them in a row, leaves the storage at the rows' size.
    void Settle()
    {
        const std::size_t needed = std::max(size_, expected_);
        const bool small = CapacityBytes() > kAlwaysKeptStorageBytes && needed < capacity_ / kSmallDumpDivisor;
        smallDumps_ = small ? smallDumps_ + 1 : 0;
        if (smallDumps_ >= kSmallDumpsBeforeRelease) {
            Reallocate(size_);
            smallDumps_ = 0;
            // The table's other large blocks went when it shrank; what the
            // heap keeps of them below its trim threshold goes back too.
            malloc_trim(0);
        }
    }

    std::span<Row> Rows() { return {rows_.get(), size_}; }
    std::size_t CapacityBytes() const { return capacity_ * sizeof(Row); }

private:
    void Reallocate(std::size_t capacity)
    {
        auto fresh = std::make_unique_for_overwrite<Row[]>(capacity);
        if (size_ != 0) {
            std::memcpy(fresh.get(), rows_.get(), size_ * sizeof(Row));
        }
        rows_ = std::move(fresh);
        capacity_ = capacity;
    }

    std::unique_ptr<Row[]> rows_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t expected_ = 0;
    int smallDumps_ = 0;
};

} // namespace ce::net
