// The per-thread snapshot that a table size query leaves for the call that
// follows it, so that the usual pair of calls costs one dump.
#pragma once

#include <chrono>

#include "iphlpapi.h"
#include "network/row_storage.h"
#include "network/socket_counts.h"

namespace ce::net {

template <class Row>
struct SocketSnapshot {
    // Outlives each snapshot, and is given back after the table shrinks.
    RowStorage<Row> rows;
    // Read before the dump, so that a change during it shows up later.
    SocketCounts counts;
    std::chrono::steady_clock::time_point takenAt;
    // Set by a size query for the next call, which clears it whatever it does.
    bool kept = false;
};

// A snapshot stands for the live table while it is this young and the
// namespace's socket counts have not moved.
inline constexpr std::chrono::milliseconds kSnapshotLifetime{1000};

template <class Row>
bool IsCurrent(const SocketSnapshot<Row>& snapshot, const SocketCounts& countsNow,
               std::chrono::steady_clock::time_point now)
{
    return now - snapshot.takenAt < kSnapshotLifetime && snapshot.counts == countsNow;
}

// The calling thread's snapshot slot of each table.
SocketSnapshot<MIB_TCPROW>& ThreadSnapshot(const MIB_TCPROW*);
SocketSnapshot<MIB_UDPROW>& ThreadSnapshot(const MIB_UDPROW*);

// Drops the calling thread's snapshots, frees their storage and closes the
// socket count files it keeps.
void ResetSocketSnapshots();

} // namespace ce::net
