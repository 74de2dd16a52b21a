// IPv4 sockets that tests open in their private network namespace, and a
// ping of loopback.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "base/unique_fd.h"

namespace testing_support {

using ce::UniqueFd;

// An IPv4 endpoint from a dotted address and a port in host order.
sockaddr_in Endpoint(const char* address, std::uint16_t port);
sockaddr_in LocalEndpoint(int fd);

// Each throws std::system_error when the kernel refuses. Every socket is
// close-on-exec, so that a program the test starts does not keep it open.
UniqueFd TcpListener(const sockaddr_in& at);
// Connects from an ephemeral port, or from `from` when given.
UniqueFd TcpConnect(const sockaddr_in& to, const sockaddr_in* from = nullptr);
UniqueFd Accept(int listener);
UniqueFd UdpSocket(const sockaddr_in& at);

struct Connection {
    UniqueFd client;
    UniqueFd server;
};
Connection Connect(int listener, const sockaddr_in* from = nullptr);

// The internet checksum of IP, ICMP and UDP headers, in network order.
std::uint16_t Checksum(const void* data, std::size_t length);

// Sends one echo request to 127.0.0.1 and waits for the kernel's reply;
// throws std::system_error when that fails.
void PingSelf();

} // namespace testing_support
