/*
 * Opens IPv4 sockets for tests and pings loopback through a raw socket. The TCP and UDP helpers
 * share one path: create, bind where an address is given, then listen or connect, throwing at the
 * first step refused. Connect joins them into both ends of one connection; PingSelf builds its
 * request with the checksum and endpoint helpers.
 */
#include "support/sockets.h"

#include <arpa/inet.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace testing_support {

namespace {

// Reads errno, so it has to come straight after the failed call, before another call can overwrite
// it.
[[noreturn]] void Fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

UniqueFd NewSocket(int type)
{
    UniqueFd fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) {
        Fail("socket");
    }
    // Set before any bind, so that a test can take a port whose earlier connections still linger
    // in TIME_WAIT.
    int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return fd;
}

void Bind(int fd, const sockaddr_in& at)
{
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        Fail("bind");
    }
}

} // namespace

// Adds the data up as big-endian 16-bit words, a last odd byte being the high half of its word,
// and inverts the sum. The header PingSelf sends gives 0x0800 + 0x4321 + 0x0001 = 0x4B22, hence
// 0xB4DD. A checksum field within the data has to be zero beforehand.
std::uint16_t Checksum(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    if (length % 2 != 0) {
        sum += static_cast<std::uint32_t>(bytes[length - 1] << 8);
    }
    // One fold can carry again: 0x1FFFF becomes 0x10000, and only then 1.
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return htons(static_cast<std::uint16_t>(~sum));
}

sockaddr_in Endpoint(const char* address, std::uint16_t port)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &endpoint.sin_addr);
    return endpoint;
}

sockaddr_in LocalEndpoint(int fd)
{
    sockaddr_in endpoint{};
    socklen_t length = sizeof endpoint;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&endpoint), &length) != 0) {
        Fail("getsockname");
    }
    return endpoint;
}

UniqueFd TcpListener(const sockaddr_in& at)
{
    UniqueFd fd = NewSocket(SOCK_STREAM);
    Bind(fd.Get(), at);
    if (::listen(fd.Get(), 64) != 0) {
        Fail("listen");
    }
    return fd;
}

UniqueFd TcpConnect(const sockaddr_in& to, const sockaddr_in* from)
{
    UniqueFd fd = NewSocket(SOCK_STREAM);
    if (from != nullptr) {
        Bind(fd.Get(), *from);
    }
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        Fail("connect");
    }
    return fd;
}

UniqueFd Accept(int listener)
{
    UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.Get() < 0) {
        Fail("accept");
    }
    return fd;
}

UniqueFd UdpSocket(const sockaddr_in& at)
{
    UniqueFd fd = NewSocket(SOCK_DGRAM);
    Bind(fd.Get(), at);
    return fd;
}

// One thread can do both steps, because the kernel completes the connect from the listen backlog
// before accept is called. Accept takes the oldest waiting connection, so no other may be pending
// on the listener, or the two ends would not belong together.
Connection Connect(int listener, const sockaddr_in* from)
{
    Connection connection;
    connection.client = TcpConnect(LocalEndpoint(listener), from);
    connection.server = Accept(listener);
    return connection;
}

void PingSelf()
{
    UniqueFd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (raw.Get() < 0) {
        Fail("raw socket");
    }
    // Bounds each recv to five seconds; a reply that does not come then ends in an exception
    // instead of a hang.
    timeval patience{5, 0};
    ::setsockopt(raw.Get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    icmphdr echo{};
    echo.type = ICMP_ECHO;
    echo.un.echo.id = htons(0x4321);
    echo.un.echo.sequence = htons(1);
    echo.checksum = Checksum(&echo, sizeof echo);
    sockaddr_in to = Endpoint("127.0.0.1", 0);
    if (::sendto(raw.Get(), &echo, sizeof echo, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        Fail("sendto");
    }
    // The raw socket also sees the request itself come in; wait for the reply.
    for (;;) {
        unsigned char packet[256];
        ssize_t got = ::recv(raw.Get(), packet, sizeof packet, 0);
        if (got < 0) {
            Fail("recv");
        }
        // A raw IPv4 socket delivers the IP header too. The low four bits of its first byte give
        // its length in 32-bit words: 0x45 means 20 bytes.
        std::size_t headerLength = (packet[0] & 0x0F) * 4u;
        icmphdr reply;
        std::memcpy(&reply, packet + headerLength, sizeof reply);
        if (reply.type == ICMP_ECHOREPLY && reply.un.echo.id == echo.un.echo.id) {
            return;
        }
    }
}

} // namespace testing_support
