// The IPv4 TCP and UDP endpoints of the calling thread's network namespace,
// read through sock_diag dumps and turned into MIB rows: IPv4 sockets, and
// IPv6 sockets carrying IPv4 (IPv4-mapped endpoints, or a dual-stack socket
// bound to [::], which reads as 0.0.0.0). Pure IPv6 sockets are left out.
#pragma once

#include <vector>

#include "iphlpapi.h"

namespace ce::net {

// The MIB state of a Linux TCP state, or 0 where the MIB has none.
DWORD MibTcpState(unsigned linuxState);

// Each appends one row per socket and returns 0 or an errno value. TCP covers
// listeners, connections, request sockets and time-wait sockets; UDP covers
// every bound socket.
int DumpTcpRows(std::vector<MIB_TCPROW>& rows);
int DumpUdpRows(std::vector<MIB_UDPROW>& rows);

} // namespace ce::net
