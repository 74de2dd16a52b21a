// IPv6 sockets in the IPv4 tables: dual-stack sockets show as the IPv4
// endpoints they carry, pure IPv6 sockets do not show.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <system_error>

#include "iphlpapi.h"
#include "network/loopback.h"
#include "network/socket_counts.h"

namespace {

using namespace network_test;
using ::testing::UnorderedElementsAre;

using DualStack = PrivateNetworkTest;

sockaddr_in6 Endpoint6(const char* address, std::uint16_t port)
{
    sockaddr_in6 endpoint{};
    endpoint.sin6_family = AF_INET6;
    endpoint.sin6_port = htons(port);
    if (::inet_pton(AF_INET6, address, &endpoint.sin6_addr) != 1) {
        throw std::invalid_argument(address);
    }
    return endpoint;
}

UniqueFd Socket6(int type, bool v6Only)
{
    UniqueFd fd(::socket(AF_INET6, type | SOCK_CLOEXEC, 0));
    // The option is set in both cases because the default for new sockets is a system setting. It
    // must be set before bind, so it is done while the socket is made.
    int only = v6Only ? 1 : 0;
    int reuse = 1;
    // The chain stops at the first call that fails, so errno still belongs to that call when the
    // exception reads it.
    if (!fd || ::setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0 ||
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        throw std::system_error(errno, std::generic_category(), "IPv6 socket");
    }
    return fd;
}

void Bind(const UniqueFd& fd, const sockaddr_in6& at)
{
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        throw std::system_error(errno, std::generic_category(), "bind");
    }
}

UniqueFd TcpListener6(const sockaddr_in6& at, bool v6Only)
{
    UniqueFd fd = Socket6(SOCK_STREAM, v6Only);
    Bind(fd, at);
    if (::listen(fd.Get(), 16) != 0) {
        throw std::system_error(errno, std::generic_category(), "listen");
    }
    return fd;
}

UniqueFd UdpSocket6(const sockaddr_in6& at, bool v6Only)
{
    UniqueFd fd = Socket6(SOCK_DGRAM, v6Only);
    Bind(fd, at);
    return fd;
}

UniqueFd TcpConnect6(const sockaddr_in6& to)
{
    // Not v6-only, since such a socket cannot connect to a mapped address like ::ffff:127.0.0.1.
    UniqueFd fd = Socket6(SOCK_STREAM, false);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        throw std::system_error(errno, std::generic_category(), "connect");
    }
    return fd;
}

// Reads back the port the kernel picked at connect, so that a test can spell out the client's end
// of a connection. sockaddr_storage has room for either family, and ss_family tells which
// structure holds the port.
std::string Port(int fd)
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    std::uint16_t port = local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                                     : reinterpret_cast<sockaddr_in&>(local).sin_port;
    return std::to_string(ntohs(port));
}

TEST_F(DualStack, TcpListenerOnAnyAndItsIpv4ConnectionsShowAsIpv4Rows)
{
    UniqueFd dual = TcpListener6(Endpoint6("::", 5000), false);
    UniqueFd v6Only = TcpListener6(Endpoint6("::", 5001), true);
    UniqueFd mappedListener = TcpListener6(Endpoint6("::ffff:127.0.0.1", 5002), false);
    // Not v6-only, yet bound to ::1, which stands for no IPv4 address: clearing the option alone
    // must not earn a row.
    UniqueFd loopback6 = TcpListener6(Endpoint6("::1", 5003), false);

    // An IPv4 client to the dual-stack listener: its server end is an IPv6
    // socket holding ::ffff:127.0.0.1 on both sides.
    UniqueFd client = TcpConnect(Endpoint("127.0.0.1", 5000));
    UniqueFd server = Accept(dual.Get());
    std::string clientEnd = "127.0.0.1:" + Port(client.Get());
    // An IPv6 client over ::1 to the v6-only listener: pure IPv6, never shown.
    UniqueFd client6 = TcpConnect6(Endpoint6("::1", 5001));
    UniqueFd server6 = Accept(v6Only.Get());
    // An IPv6 socket that reaches an IPv4 listener through a mapped address.
    UniqueFd plain = TcpListener(Endpoint("127.0.0.1", 5004));
    UniqueFd mappedClient = TcpConnect6(Endpoint6("::ffff:127.0.0.1", 5004));
    UniqueFd plainServer = Accept(plain.Get());
    std::string mappedEnd = "127.0.0.1:" + Port(mappedClient.Get());

    // State 2 is listening and 5 is established. Seven rows are expected: the listeners on 5000,
    // 5002 and 5004, and both ends of the two IPv4 connections. Ports 5001 and 5003 must not
    // appear. The order is left open because the kernel picks the clients' ports.
    EXPECT_THAT(FetchTcpTable(true),
                UnorderedElementsAre("2 0.0.0.0:5000 0.0.0.0:0", "2 127.0.0.1:5002 0.0.0.0:0",
                                     "2 127.0.0.1:5004 0.0.0.0:0", "5 " + clientEnd + " 127.0.0.1:5000",
                                     "5 127.0.0.1:5000 " + clientEnd, "5 " + mappedEnd + " 127.0.0.1:5004",
                                     "5 127.0.0.1:5004 " + mappedEnd));
}

TEST_F(DualStack, SortedTableInterleavesIpv6CarriedRowsByEndpoint)
{
    // Opened in the reverse of the sorted order, so rows given in order of opening would fail the
    // second check below.
    UniqueFd high = TcpListener(Endpoint("127.0.0.1", 6000));
    UniqueFd dual = TcpListener6(Endpoint6("::", 5000), false);
    UniqueFd low = TcpListener(Endpoint("0.0.0.0", 4000));

    EXPECT_THAT(FetchTcpTable(false), UnorderedElementsAre("2 0.0.0.0:4000 0.0.0.0:0", "2 0.0.0.0:5000 0.0.0.0:0",
                                                           "2 127.0.0.1:6000 0.0.0.0:0"));
    // The row of the IPv6 socket belongs between the two IPv4 ones; adding such rows after the
    // IPv4 rows without sorting them in would fail here.
    EXPECT_EQ(FetchTcpTable(true), (std::vector<std::string>{"2 0.0.0.0:4000 0.0.0.0:0", "2 0.0.0.0:5000 0.0.0.0:0",
                                                             "2 127.0.0.1:6000 0.0.0.0:0"}));
}

TEST_F(DualStack, UdpShowsDualStackAndMappedSocketsOnly)
{
    UniqueFd dual = UdpSocket6(Endpoint6("::", 53), false);
    UniqueFd v6Only = UdpSocket6(Endpoint6("::", 54), true);
    UniqueFd mapped = UdpSocket6(Endpoint6("::ffff:127.0.0.2", 55), false);
    UniqueFd loopback6 = UdpSocket6(Endpoint6("::1", 56), false);
    UniqueFd plain = UdpSocket(Endpoint("127.0.0.1", 57));

    EXPECT_EQ(FetchUdpTable(true), (std::vector<std::string>{"0.0.0.0:53", "127.0.0.1:57", "127.0.0.2:55"}));
}

// The size query's snapshot must not stand for a table that gained an IPv6
// socket carrying IPv4 between the two calls.
TEST_F(DualStack, DualStackSocketOpenedBetweenTheTwoCallsAsksForMoreRoomAgain)
{
    UniqueFd first = TcpListener(Endpoint("127.0.0.1", 4000));
    DWORD size = 0;
    ASSERT_EQ(GetTcpTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A 4-byte entry count and one 20-byte row.
    ASSERT_EQ(size, 24u);

    UniqueFd dual = TcpListener6(Endpoint6("::", 4001), false);
    auto block = std::make_unique<std::byte[]>(size);
    EXPECT_EQ(GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(block.get()), &size, TRUE),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Two rows now, 4 + 2 * 20. The call was given 24, which fitted the old table exactly, so only
    // a fresh look at the sockets makes it refuse.
    EXPECT_EQ(size, 44u);

    UniqueFd udpFirst = UdpSocket(Endpoint("127.0.0.1", 53));
    // Still 44 from the TCP half; zero makes the next call a plain size query.
    size = 0;
    ASSERT_EQ(GetUdpTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(size, 12u);
    UniqueFd udpDual = UdpSocket6(Endpoint6("::", 54), false);
    auto udpBlock = std::make_unique<std::byte[]>(size);
    EXPECT_EQ(GetUdpTable(reinterpret_cast<MIB_UDPTABLE*>(udpBlock.get()), &size, TRUE),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A UDP row is 8 bytes, address and port: 4 + 8 = 12 before, 4 + 2 * 8 = 20 now.
    EXPECT_EQ(size, 20u);
}

TEST(SocketCounts, ReadsTheIpv6InUseCountOfTheTransportsOwnLine)
{
    // Each line has a different count, so a number taken from the wrong line shows. UDPLITE6
    // shares its first letters with UDP6 and must not be taken for it.
    constexpr const char* kSockstat6 =
        "TCP6: inuse 7\n"
        "UDP6: inuse 2\n"
        "UDPLITE6: inuse 9\n"
        "RAW6: inuse 1\n";
    EXPECT_EQ(ce::net::ParseSocket6InUse(kSockstat6, ce::net::Transport::Tcp), 7);
    EXPECT_EQ(ce::net::ParseSocket6InUse(kSockstat6, ce::net::Transport::Udp), 2);
    // A transport without a line gives no value, which differs from a count of zero.
    EXPECT_EQ(ce::net::ParseSocket6InUse("RAW6: inuse 1\n", ce::net::Transport::Udp), std::nullopt);
}

} // namespace
