/*
 * Compares the statistics calls with traffic, sockets, addresses and routes that the tests create
 * themselves. Most checks take a reading before and after an action and test the difference, since
 * the starting values are not assumed to be zero. Helpers make the changes through ioctls and a
 * packet socket, or count interfaces and addresses independently through the C library. A last
 * table of cases passes null pointers to the calls.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>

#include "iphlpapi.h"
#include "network/loopback.h"

namespace {

using namespace network_test;

using Statistics = PrivateNetworkTest;

// Takes the reason from errno, so it must be called directly after the failing call.
[[noreturn]] void Fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

TEST_F(Statistics, IcmpEchoCountersMoveWhenThisProcessPingsItself)
{
    MIB_ICMP before{};
    ASSERT_EQ(GetIcmpStatistics(&before), static_cast<DWORD>(NO_ERROR));
    // The counters are read right after this without polling, so the exact differences below rely
    // on the exchange being over when it returns.
    PingSelf();
    MIB_ICMP after{};
    ASSERT_EQ(GetIcmpStatistics(&after), static_cast<DWORD>(NO_ERROR));

    const MIBICMPSTATS& in0 = before.stats.icmpInStats;
    const MIBICMPSTATS& in1 = after.stats.icmpInStats;
    const MIBICMPSTATS& out0 = before.stats.icmpOutStats;
    const MIBICMPSTATS& out1 = after.stats.icmpOutStats;
    EXPECT_EQ(in1.dwEchos - in0.dwEchos, 1u);
    EXPECT_EQ(in1.dwEchoReps - in0.dwEchoReps, 1u);
    EXPECT_EQ(out1.dwEchos - out0.dwEchos, 1u);
    EXPECT_EQ(out1.dwEchoReps - out0.dwEchoReps, 1u);
    // Request and reply both pass through this one host, so each direction counts two messages.
    EXPECT_EQ(in1.dwMsgs - in0.dwMsgs, 2u);
    EXPECT_EQ(out1.dwMsgs - out0.dwMsgs, 2u);
    EXPECT_EQ(in1.dwDestUnreachs, in0.dwDestUnreachs);
}

void AddLoopbackAlias(const char* address)
{
    UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo:1", IFNAMSIZ - 1);
    sockaddr_in at = Endpoint(address, 0);
    std::memcpy(&request.ifr_addr, &at, sizeof at);
    if (::ioctl(control.Get(), SIOCSIFADDR, &request) != 0) {
        Fail("SIOCSIFADDR");
    }
}

// Puts an echo request from and to the address straight onto the loopback
// device, past the IP and ICMP output paths, so that only the kernel's reply
// counts as output. Not 127.0.0.1: the kernel drops loopback addresses that
// arrive without a route attached, and it takes a local source address only
// where accept_local allows it.
void InjectEchoRequest(const char* address)
{
    std::ofstream("/proc/sys/net/ipv4/conf/lo/accept_local") << "1\n";
    // With SOCK_DGRAM the kernel builds the link header from the address given to sendto, so the
    // buffer starts at the IP header.
    UniqueFd packet(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP)));
    if (packet.Get() < 0) {
        Fail("packet socket");
    }
    // 20 bytes of IP header and 8 of ICMP follow each other without padding, so the whole struct
    // is the 28-byte datagram that tot_len states.
    struct {
        iphdr ip;
        icmphdr icmp;
    } datagram{};
    datagram.ip.version = 4;
    datagram.ip.ihl = 5;
    datagram.ip.ttl = 64;
    datagram.ip.protocol = IPPROTO_ICMP;
    datagram.ip.tot_len = htons(sizeof datagram);
    datagram.ip.saddr = Endpoint(address, 0).sin_addr.s_addr;
    datagram.ip.daddr = datagram.ip.saddr;
    // Must come after the other header fields are set and while check is still zero, because the
    // sum covers the whole header.
    datagram.ip.check = Checksum(&datagram.ip, sizeof datagram.ip);
    datagram.icmp.type = ICMP_ECHO;
    datagram.icmp.un.echo.id = htons(0x1234);
    datagram.icmp.checksum = Checksum(&datagram.icmp, sizeof datagram.icmp);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_IP);
    to.sll_ifindex = static_cast<int>(::if_nametoindex("lo"));
    // The address bytes stay zero, which is the loopback device's own hardware address; a frame
    // for another address would not be taken as meant for this host.
    to.sll_halen = ETH_ALEN;
    if (::sendto(packet.Get(), &datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        Fail("sendto lo");
    }
}

// An ordinary ping moves input and output alike and could not reveal swapped directions. Here the
// request bypasses the output counters, so the two sides must differ.
TEST_F(Statistics, IcmpInputAndOutputAreCountedApart)
{
    MIB_ICMP before{};
    ASSERT_EQ(GetIcmpStatistics(&before), static_cast<DWORD>(NO_ERROR));
    AddLoopbackAlias("10.9.8.7");
    InjectEchoRequest("10.9.8.7");
    MIB_ICMP after{};
    // The reply coming in is the last step of the exchange, so once it is counted the other
    // counters have moved too. The successful try leaves its reading in after.
    ASSERT_TRUE(Eventually([&] {
        return GetIcmpStatistics(&after) == NO_ERROR &&
               after.stats.icmpInStats.dwEchoReps != before.stats.icmpInStats.dwEchoReps;
    }));

    auto delta = [&](DWORD MIBICMPSTATS::*field, bool in) {
        const MIBICMPINFO& b = before.stats;
        const MIBICMPINFO& a = after.stats;
        return in ? a.icmpInStats.*field - b.icmpInStats.*field : a.icmpOutStats.*field - b.icmpOutStats.*field;
    };
    // Request and reply come in, making 2 messages; only the kernel's reply goes out, making 1.
    EXPECT_EQ(delta(&MIBICMPSTATS::dwEchos, true), 1u);
    EXPECT_EQ(delta(&MIBICMPSTATS::dwEchoReps, true), 1u);
    EXPECT_EQ(delta(&MIBICMPSTATS::dwMsgs, true), 2u);
    EXPECT_EQ(delta(&MIBICMPSTATS::dwEchos, false), 0u);
    EXPECT_EQ(delta(&MIBICMPSTATS::dwEchoReps, false), 1u);
    EXPECT_EQ(delta(&MIBICMPSTATS::dwMsgs, false), 1u);
}

TEST_F(Statistics, TcpCountersFollowTheConnectionsOfTheNamespace)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    Connection first = Connect(listener.Get());
    Connection second = Connect(listener.Get());

    MIB_TCPSTATS stats{};
    ASSERT_EQ(GetTcpStatistics(&stats), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(stats.dwNumConns, FetchTcpTable(false).size());
    // One listener plus two ends for each of the two connections.
    EXPECT_EQ(stats.dwNumConns, 5u);
    // Each connection is opened actively by its client and passively by the listener's side, and
    // both of its ends count as established, giving 4.
    EXPECT_EQ(stats.dwActiveOpens, 2u);
    EXPECT_EQ(stats.dwPassiveOpens, 2u);
    EXPECT_EQ(stats.dwCurrEstab, 4u);
    // Linux prints MaxConn as -1 (no fixed limit).
    EXPECT_EQ(stats.dwMaxConn, 0xFFFFFFFFu);
    // Both limits are in milliseconds: 200 ms and 120 s.
    EXPECT_EQ(stats.dwRtoMin, 200u);
    EXPECT_EQ(stats.dwRtoMax, 120000u);
}

TEST_F(Statistics, UdpCountersFollowTheDatagramsOfTheNamespace)
{
    UniqueFd a = UdpSocket(Endpoint("127.0.0.1", 5000));
    UniqueFd b = UdpSocket(Endpoint("127.0.0.1", 5001));
    MIB_UDPSTATS before{};
    ASSERT_EQ(GetUdpStatistics(&before), static_cast<DWORD>(NO_ERROR));

    sockaddr_in toB = Endpoint("127.0.0.1", 5001);
    sockaddr_in toNobody = Endpoint("127.0.0.1", 5999);
    char byte = 'x';
    ASSERT_EQ(::sendto(a.Get(), &byte, 1, 0, reinterpret_cast<sockaddr*>(&toB), sizeof toB), 1);
    ASSERT_EQ(::recv(b.Get(), &byte, 1, 0), 1);
    // No socket is bound to port 5999, so this datagram counts as sent and as having no port, but
    // not as received: 2 out, 1 in.
    ASSERT_EQ(::sendto(a.Get(), &byte, 1, 0, reinterpret_cast<sockaddr*>(&toNobody), sizeof toNobody), 1);

    MIB_UDPSTATS after{};
    // The checks below use the reading left by the last try.
    EXPECT_TRUE(
        Eventually([&] { return GetUdpStatistics(&after) == NO_ERROR && after.dwNoPorts - before.dwNoPorts == 1; }));
    EXPECT_EQ(after.dwInDatagrams - before.dwInDatagrams, 1u);
    EXPECT_EQ(after.dwOutDatagrams - before.dwOutDatagrams, 2u);
    EXPECT_EQ(after.dwNumAddrs, FetchUdpTable(false).size());
    EXPECT_EQ(after.dwNumAddrs, 2u);
}

std::size_t CountInterfaces()
{
    struct if_nameindex* names = ::if_nameindex();
    std::size_t count = 0;
    // The array ends with an entry whose index is 0, not with a null pointer.
    for (struct if_nameindex* name = names; name != nullptr && name->if_index != 0; ++name) {
        ++count;
    }
    ::if_freenameindex(names);
    return count;
}

std::size_t CountIpv4Addresses()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        Fail("getifaddrs");
    }
    std::size_t count = 0;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface appears once per address and may have none, so the pointer is tested first.
        // The comparison adds 1 for IPv4 and 0 for other families.
        count += entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
    }
    ::freeifaddrs(list);
    return count;
}

void AddMainRouteViaLoopback(const char* network, const char* mask)
{
    UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    rtentry route{};
    sockaddr_in destination = Endpoint(network, 0);
    sockaddr_in genmask = Endpoint(mask, 0);
    std::memcpy(&route.rt_dst, &destination, sizeof destination);
    std::memcpy(&route.rt_genmask, &genmask, sizeof genmask);
    route.rt_flags = RTF_UP;
    // rt_dev is a pointer to non-const char, so the name needs a writable array that lives until
    // the ioctl.
    char device[] = "lo";
    route.rt_dev = device;
    if (::ioctl(control.Get(), SIOCADDRT, &route) != 0) {
        Fail("SIOCADDRT");
    }
}

TEST_F(Statistics, IpCountsInterfacesAddressesAndMainRoutes)
{
    MIB_IPSTATS before{};
    ASSERT_EQ(GetIpStatistics(&before), static_cast<DWORD>(NO_ERROR));
    EXPECT_GE(before.dwNumIf, 1u);
    EXPECT_EQ(before.dwNumIf, CountInterfaces());
    EXPECT_GE(before.dwNumAddr, 1u);
    EXPECT_EQ(before.dwNumAddr, CountIpv4Addresses());
    EXPECT_EQ(before.dwDefaultTTL, 64u);

    AddLoopbackAlias("10.9.8.7");
    AddMainRouteViaLoopback("10.20.0.0", "255.255.0.0");
    MIB_IPSTATS after{};
    ASSERT_EQ(GetIpStatistics(&after), static_cast<DWORD>(NO_ERROR));
    // The alias is one more address on lo, not another interface, and the route count rises only
    // by the route added explicitly.
    EXPECT_EQ(after.dwNumAddr, before.dwNumAddr + 1);
    EXPECT_EQ(after.dwNumRoutes, before.dwNumRoutes + 1);
    EXPECT_EQ(after.dwNumIf, before.dwNumIf);
}

TEST_F(Statistics, IpReceiveAndDeliverCountersMoveWithTraffic)
{
    MIB_IPSTATS before{};
    ASSERT_EQ(GetIpStatistics(&before), static_cast<DWORD>(NO_ERROR));
    PingSelf();
    MIB_IPSTATS after{};
    ASSERT_EQ(GetIpStatistics(&after), static_cast<DWORD>(NO_ERROR));
    // The request and the reply each go out, come in and are delivered.
    EXPECT_EQ(after.dwOutRequests - before.dwOutRequests, 2u);
    EXPECT_EQ(after.dwInReceives - before.dwInReceives, 2u);
    EXPECT_EQ(after.dwInDelivers - before.dwInDelivers, 2u);
}

// Wrapping each call in a function without arguments lets calls with different signatures share
// one table. The name becomes part of the test's name, so it must be unique and a valid identifier
// part.
struct NullCase {
    const char* name;
    std::function<DWORD()> call;
};

class NullRecord : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullRecord, IsAnInvalidParameter)
{
    EXPECT_EQ(GetParam().call(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The two table calls also pass a null size pointer, which leaves them nowhere to report the size
// needed.
INSTANTIATE_TEST_SUITE_P(Calls, NullRecord,
                         ::testing::Values(NullCase{"Ip", [] { return GetIpStatistics(nullptr); }},
                                           NullCase{"Icmp", [] { return GetIcmpStatistics(nullptr); }},
                                           NullCase{"Tcp", [] { return GetTcpStatistics(nullptr); }},
                                           NullCase{"Udp", [] { return GetUdpStatistics(nullptr); }},
                                           NullCase{"TcpTableSize", [] { return GetTcpTable(nullptr, nullptr, TRUE); }},
                                           NullCase{"UdpTableSize", [] { return GetUdpTable(nullptr, nullptr, TRUE); }},
                                           NullCase{"TcpEntry", [] { return SetTcpEntry(nullptr); }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
