/*
 * Feeds fixed text in the kernel's snmp and sockstat layouts to the parsers and compares the
 * numbers they return. No live counters are read, so odd inputs can be tried at will. One fixture
 * serves the whole table of field lookups, and a second covers the socket counts.
 */
#include <gtest/gtest.h>

#include "network/snmp_counters.h"
#include "network/socket_counts.h"

namespace {

using ce::net::SnmpCounters;

// Fields in another order than the kernel's, one value above 32 bits, a -1,
// a header without its values and a protocol whose name is a prefix of another.
constexpr const char* kSnmp =
    "Ip: InReceives Forwarding DefaultTTL\n"
    "Ip: 4294967301 1 64\n"
    "Orphan: Lonely\n"
    "Tcp: MaxConn CurrEstab RtoMin\n"
    "Tcp: -1 7 200\n"
    "Icmp: OutEchos InEchos\n"
    "Icmp: 3 4\n"
    "IcmpMsg: InEchos\n"
    "IcmpMsg: 99\n";

struct FieldCase {
    const char* protocol;
    const char* field;
    std::uint32_t expected;
};

class SnmpField : public ::testing::TestWithParam<FieldCase> {};

// Values are paired with names by position: CurrEstab is second in the Tcp header, so it takes the
// second value, 7.
TEST_P(SnmpField, IsFoundByNameOnItsProtocolsHeader)
{
    SnmpCounters counters = SnmpCounters::Parse(kSnmp);
    EXPECT_EQ(counters.Get(GetParam().protocol, GetParam().field), GetParam().expected);
}

// 4294967301 is 2^32 + 5, so 5 remains, and -1 becomes 0xFFFFFFFF. Whatever is missing reads as 0,
// and the trailing space in the last case shows that names must match whole.
INSTANTIATE_TEST_SUITE_P(Fixture, SnmpField,
                         ::testing::Values(FieldCase{"Ip", "Forwarding", 1}, FieldCase{"Ip", "DefaultTTL", 64},
                                           FieldCase{"Ip", "InReceives", 5}, // truncated to 32 bits
                                           FieldCase{"Tcp", "MaxConn", 0xFFFFFFFFu}, FieldCase{"Tcp", "CurrEstab", 7},
                                           FieldCase{"Tcp", "RtoMin", 200}, FieldCase{"Icmp", "InEchos", 4},
                                           FieldCase{"Icmp", "OutEchos", 3}, FieldCase{"IcmpMsg", "InEchos", 99},
                                           FieldCase{"Tcp", "RtoMax", 0},      // missing field
                                           FieldCase{"Udp", "InDatagrams", 0}, // missing protocol
                                           FieldCase{"Orphan", "Lonely", 0}, FieldCase{"Ip", "Forwarding ", 0}));

TEST(SocketCounts, ReadsInUseAndTimeWaitOfTheTransportsOwnLine)
{
    constexpr const char* kSockstat =
        "sockets: used 12\n"
        "TCP: inuse 3 orphan 1 tw 2 alloc 5 mem 1\n"
        "UDPLITE: inuse 9\n"
        "UDP: inuse 4 mem 2\n";
    // UDPLITE stands before UDP in the text, so a prefix match would give 9 instead of 4. A line
    // without tw counts 0, while a missing transport line gives no result at all.
    EXPECT_EQ(ce::net::ParseSocketCounts(kSockstat, ce::net::Transport::Tcp), (ce::net::SocketCounts{3, 2}));
    EXPECT_EQ(ce::net::ParseSocketCounts(kSockstat, ce::net::Transport::Udp), (ce::net::SocketCounts{4, 0}));
    EXPECT_EQ(ce::net::ParseSocketCounts("sockets: used 1\n", ce::net::Transport::Tcp), std::nullopt);
}

} // namespace
