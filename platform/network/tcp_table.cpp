// GetTcpTable: IPv4 TCP endpoints in every state, dual-stack sockets included.
#include <cstring>
#include <span>

#include "iphlpapi.h"
#include "network/endpoint_table.h"
#include "network/inet_socket_dump.h"
#include "network/row_order.h"

namespace {

struct TcpTraits {
    using Row = MIB_TCPROW;
    using Table = MIB_TCPTABLE;
    static constexpr auto kTransport = ce::net::Transport::Tcp;

    static int Dump(ce::net::RowStorage<Row>& rows) { return ce::net::DumpTcpRows(rows); }

    // Request sockets are not counted; a little slack covers most of them.
    static std::size_t ExpectedRows(const ce::net::SocketCounts& counts)
    {
        long long expected = counts.inUse + counts.inUse6 + counts.timeWait;
        return expected > 0 ? static_cast<std::size_t>(expected) + 16 : 16;
    }

    // The snapshot is spent once written, so the sort may use its rows.
    static void WriteRows(std::span<Row> rows, Row* out, bool order)
    {
        if (order) {
            ce::net::OrderTcpRows(rows, out);
        } else {
            std::memcpy(out, rows.data(), rows.size() * sizeof(Row));
        }
    }
};

} // namespace

DWORD GetTcpTable(PMIB_TCPTABLE table, PDWORD size, BOOL order)
{
    return ce::net::GetEndpointTable<TcpTraits>(table, size, order);
}
