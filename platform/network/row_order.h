// The order the order flag asks for: rows by local address, local port,
// remote address and remote port (UDP rows by local address and port), each
// compared as a number in host order, with rows of equal endpoints in the
// order the dump gave them.
#pragma once

#include <span>

#include "iphlpapi.h"

namespace ce::net {

// Write the rows into out in table order, in time linear in their number.
// The rows serve as the sort's second buffer, so they hold nothing useful
// afterwards; out has room for all of them and does not overlap them.
void OrderTcpRows(std::span<MIB_TCPROW> rows, MIB_TCPROW* out);
void OrderUdpRows(std::span<MIB_UDPROW> rows, MIB_UDPROW* out);

} // namespace ce::net
