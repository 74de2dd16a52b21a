// GetTcpTable: IPv4 TCP endpoints in every state, dual-stack sockets included.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "iphlpapi.h"
#include "network/endpoint_table.h"
#include "network/inet_socket_dump.h"

namespace {

// A row's place in the sorted table as 128 bits, most significant word
// first: local address, local port, remote address, remote port, all in
// host order, then the row's index in the snapshot.
struct SortKey {
    std::uint32_t word[4];

    static std::uint64_t Join(std::uint32_t high, std::uint32_t low) { return std::uint64_t{high} << 32 | low; }

    bool operator<(const SortKey& other) const
    {
        std::uint64_t a = Join(word[0], word[1]);
        std::uint64_t b = Join(other.word[0], other.word[1]);
        return a != b ? a < b : Join(word[2], word[3]) < Join(other.word[2], other.word[3]);
    }
};

struct TcpTraits {
    using Row = MIB_TCPROW;
    using Table = MIB_TCPTABLE;
    static constexpr auto kTransport = ce::net::Transport::Tcp;

    static int Dump(std::vector<Row>& rows) { return ce::net::DumpTcpRows(rows); }

    // Request sockets are not counted; a little slack covers most of them.
    static std::size_t ExpectedRows(const ce::net::SocketCounts& counts)
    {
        long long expected = counts.inUse + counts.inUse6 + counts.timeWait;
        return expected > 0 ? static_cast<std::size_t>(expected) + 16 : 16;
    }

    // Sorting keys is far cheaper than sorting rows. The keys live in a
    // buffer each thread keeps, since fresh pages cost more than the sort on
    // a large table.
    static void WriteRows(const std::vector<Row>& rows, Row* out, bool order)
    {
        const std::size_t count = rows.size();
        if (!order) {
            std::memcpy(out, rows.data(), count * sizeof(Row));
            return;
        }
        thread_local std::vector<SortKey> keys;
        keys.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Row& row = rows[i];
            std::uint32_t remote = ntohl(row.dwRemoteAddr);
            keys[i] = SortKey{{ntohl(row.dwLocalAddr),
                               std::uint32_t{ntohs(static_cast<std::uint16_t>(row.dwLocalPort))} << 16 | remote >> 16,
                               remote << 16 | ntohs(static_cast<std::uint16_t>(row.dwRemotePort)),
                               static_cast<std::uint32_t>(i)}};
        }
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(&out[i], &rows[keys[i].word[3]], sizeof(Row));
    }
};

} // namespace

DWORD GetTcpTable(PMIB_TCPTABLE table, PDWORD size, BOOL order)
{
    return ce::net::GetEndpointTable<TcpTraits>(table, size, order);
}
