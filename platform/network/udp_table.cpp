// GetUdpTable: bound IPv4 UDP endpoints, dual-stack sockets included.
#include <algorithm>
#include <cstring>

#include "iphlpapi.h"
#include "network/endpoint_table.h"
#include "network/inet_socket_dump.h"

namespace {

struct UdpTraits {
    using Row = MIB_UDPROW;
    using Table = MIB_UDPTABLE;
    static constexpr auto kTransport = ce::net::Transport::Udp;

    static int Dump(std::vector<Row>& rows) { return ce::net::DumpUdpRows(rows); }

    // Adds 16 rows of slack: 40 sockets in inUse and 10 in inUse6 give 66. A sum of zero or less
    // gives 16, so a negative count never becomes a huge size_t.
    static std::size_t ExpectedRows(const ce::net::SocketCounts& counts)
    {
        long long expected = counts.inUse + counts.inUse6;
        return expected > 0 ? static_cast<std::size_t>(expected) + 16 : 16;
    }

    static void WriteRows(const std::vector<Row>& rows, Row* out, bool order)
    {
        std::memcpy(out, rows.data(), rows.size() * sizeof(Row));
        if (order) {
            // Sorts the rows directly in out, which must have room for rows.size() of them.
            // std::sort is not stable, so rows with equal keys may come out in any order.
            std::sort(out, out + rows.size(), [](const Row& a, const Row& b) {
                return ce::net::EndpointKey(a.dwLocalAddr, a.dwLocalPort) <
                       ce::net::EndpointKey(b.dwLocalAddr, b.dwLocalPort);
            });
        }
    }
};

} // namespace

DWORD GetUdpTable(PMIB_UDPTABLE table, PDWORD size, BOOL order)
{
    return ce::net::GetEndpointTable<UdpTraits>(table, size, order);
}
