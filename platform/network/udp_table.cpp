// GetUdpTable: bound IPv4 UDP endpoints, dual-stack sockets included.
#include <cstring>
#include <span>

#include "iphlpapi.h"
#include "network/endpoint_table.h"
#include "network/inet_socket_dump.h"
#include "network/row_order.h"

namespace {

struct UdpTraits {
    using Row = MIB_UDPROW;
    using Table = MIB_UDPTABLE;
    static constexpr auto kTransport = ce::net::Transport::Udp;

    static int Dump(ce::net::RowStorage<Row>& rows) { return ce::net::DumpUdpRows(rows); }

    // Adds 16 rows of slack: 40 sockets in inUse and 10 in inUse6 give 66. A sum of zero or less
    // gives 16, so a negative count never becomes a huge size_t.
    static std::size_t ExpectedRows(const ce::net::SocketCounts& counts)
    {
        long long expected = counts.inUse + counts.inUse6;
        return expected > 0 ? static_cast<std::size_t>(expected) + 16 : 16;
    }

    // The snapshot is spent once written, so the sort may use its rows.
    static void WriteRows(std::span<Row> rows, Row* out, bool order)
    {
        if (order) {
            ce::net::OrderUdpRows(rows, out);
        } else {
            std::memcpy(out, rows.data(), rows.size() * sizeof(Row));
        }
    }
};

} // namespace

DWORD GetUdpTable(PMIB_UDPTABLE table, PDWORD size, BOOL order)
{
    return ce::net::GetEndpointTable<UdpTraits>(table, size, order);
}
