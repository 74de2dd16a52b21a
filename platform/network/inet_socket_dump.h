// The IPv4 TCP and UDP endpoints of the calling thread's network namespace,
// read through sock_diag dumps and turned into MIB rows: IPv4 sockets, and
// IPv6 sockets carrying IPv4 (IPv4-mapped endpoints, or a dual-stack socket
// bound to [::], which reads as 0.0.0.0). Pure IPv6 sockets are left out.
#pragma once

#include <cstdint>
#include <optional>

#include "iphlpapi.h"
#include "network/row_storage.h"

struct nlmsghdr;
struct inet_diag_msg;

namespace ce::net {

// What the IPv4 side of the wire sees of one socket, addresses in network
// order: IPv4 sockets as they are, and IPv6 sockets whose endpoints are
// IPv4-mapped (::ffff:a.b.c.d) or that listen on [::] for IPv4 as well.
struct Ipv4Face {
    std::uint32_t local = 0;
    std::uint32_t remote = 0;
};

// The IPv4 face of the socket one sock_diag answer describes, judged on its
// whole addresses; none for a pure IPv6 socket or another family.
std::optional<Ipv4Face> Ipv4FaceOf(const nlmsghdr* message, const inet_diag_msg& socketInfo);

// The MIB state of a Linux TCP state, or 0 where the MIB has none.
DWORD MibTcpState(unsigned linuxState);

// Each appends one row per socket and returns 0 or an errno value. TCP covers
// listeners, connections, request sockets and time-wait sockets; UDP covers
// every bound socket.
int DumpTcpRows(RowStorage<MIB_TCPROW>& rows);
int DumpUdpRows(RowStorage<MIB_UDPROW>& rows);

} // namespace ce::net
