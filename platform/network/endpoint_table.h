// The two-call size protocol shared by the TCP and UDP tables: a size query
// dumps and keeps the rows, and the call that follows writes them unless the
// table changed in between.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "iphlpapi.h"
#include "network/error_codes.h"
#include "network/socket_snapshot.h"

namespace ce::net {

// Traits name the row and table records and the transport, dump the rows
// and write them, sorted or not, into the caller's block.
template <class Traits>
DWORD GetEndpointTable(typename Traits::Table* table, PDWORD size, BOOL order)
{
    using Row = typename Traits::Row;
    using Table = typename Traits::Table;

    SocketSnapshot<Row>& snapshot = ThreadSnapshot(static_cast<const Row*>(nullptr));
    const bool wasKept = snapshot.kept;
    snapshot.kept = false;
    if (size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }

    auto countsNow = ReadSocketCounts(Traits::kTransport);
    auto now = std::chrono::steady_clock::now();
    if (!wasKept || !countsNow || !IsCurrent(snapshot, *countsNow, now)) {
        snapshot.counts = countsNow.value_or(SocketCounts{-1, -1, -1});
        snapshot.takenAt = now;
        snapshot.rows.Refill(Traits::ExpectedRows(snapshot.counts));
        int error = Traits::Dump(snapshot.rows);
        snapshot.rows.Settle();
        if (error != 0) {
            return ErrorFromDumpErrno(error);
        }
    }

    const std::span<Row> rows = snapshot.rows.Rows();
    const std::size_t count = rows.size();
    const std::uint64_t needed = offsetof(Table, table) + std::uint64_t{sizeof(Row)} * count;
    if (needed > UINT32_MAX) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (table == nullptr || *size < needed) {
        *size = static_cast<DWORD>(needed);
        snapshot.kept = true;
        return ERROR_INSUFFICIENT_BUFFER;
    }

    table->dwNumEntries = static_cast<DWORD>(count);
    // The rows run past the one-element array the record declares.
    Row* first = reinterpret_cast<Row*>(reinterpret_cast<std::byte*>(table) + offsetof(Table, table));
    // No later call reads this snapshot, so its rows are the writer's to use.
    Traits::WriteRows(rows, first, order != FALSE);
    return NO_ERROR;
}

} // namespace ce::net
