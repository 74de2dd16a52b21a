// The table order against the comparison sort it stands in for: rows by
// local address, local port, remote address, remote port as host-order
// numbers (a port is the low half of its field), equal endpoints in dump
// order. Every case holds rows that tell ties apart (states, high halves).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "iphlpapi.h"
#include "network/row_order.h"

namespace {

using TcpRows = std::vector<MIB_TCPROW>;

// The comparison the table was sorted by before: a 128-bit key of the four
// host-order endpoint values with the row's index last, so that equal
// endpoints keep their order.
TcpRows ComparisonOrder(const TcpRows& rows)
{
    struct Key {
        std::uint32_t word[4];
        std::uint64_t high() const { return std::uint64_t{word[0]} << 32 | word[1]; }
        std::uint64_t low() const { return std::uint64_t{word[2]} << 32 | word[3]; }
        bool operator<(const Key& other) const
        {
            return high() != other.high() ? high() < other.high() : low() < other.low();
        }
    };
    std::vector<Key> keys;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MIB_TCPROW& row = rows[i];
        std::uint32_t remote = ntohl(row.dwRemoteAddr);
        keys.push_back(
            {{ntohl(row.dwLocalAddr),
              std::uint32_t{ntohs(static_cast<std::uint16_t>(row.dwLocalPort))} << 16 | remote >> 16,
              remote << 16 | ntohs(static_cast<std::uint16_t>(row.dwRemotePort)), static_cast<std::uint32_t>(i)}});
    }
    std::sort(keys.begin(), keys.end());
    TcpRows sorted;
    for (const Key& key : keys)
        sorted.push_back(rows[key.word[3]]);
    return sorted;
}

std::vector<MIB_UDPROW> UdpComparisonOrder(std::vector<MIB_UDPROW> rows)
{
    auto key = [](const MIB_UDPROW& row) {
        return std::uint64_t{ntohl(row.dwLocalAddr)} << 16 | ntohs(static_cast<std::uint16_t>(row.dwLocalPort));
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return rows;
}

std::string Describe(const MIB_TCPROW& row)
{
    char text[96];
    std::snprintf(text, sizeof text, "{%u %08x %08x %08x %08x}", row.dwState, row.dwLocalAddr, row.dwLocalPort,
                  row.dwRemoteAddr, row.dwRemotePort);
    return text;
}

// The index of the first row that differs, or -1.
template <class Row>
long FirstDifference(const std::vector<Row>& a, const std::vector<Row>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(Row)) != 0)
            return static_cast<long>(i);
    return -1;
}

// A field's value in network order, port values in the low half.
DWORD Address(std::uint32_t host)
{
    return htonl(host);
}

DWORD Port(std::uint16_t host, std::uint16_t highHalf = 0)
{
    return DWORD{htons(host)} | DWORD{highHalf} << 16;
}

struct Case {
    const char* name;
    std::function<TcpRows()> rows;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

TcpRows Random(std::size_t count, std::uint32_t seed, std::function<std::uint32_t(std::mt19937&)> value)
{
    std::mt19937 random(seed);
    TcpRows rows(count);
    for (MIB_TCPROW& row : rows)
        row = {value(random), value(random), value(random), value(random), value(random)};
    return rows;
}

TcpRows EveryValueRandom(std::size_t count)
{
    return Random(count, 7, [](std::mt19937& random) { return static_cast<std::uint32_t>(random()); });
}

// Few values per field, so most keys repeat and the states tell the rows
// apart.
TcpRows FewValues(std::size_t count)
{
    const std::uint32_t values[] = {0, 1, 0x100, 0x7F000001, 0xFFFFFFFF};
    return Random(count, 11, [&](std::mt19937& random) { return values[random() % 5]; });
}

// A loopback table as a busy machine has it: listeners whose remote end is
// 0.0.0.0:0, and both ends of each connection.
TcpRows LoopbackShape(std::size_t count)
{
    std::mt19937 random(3);
    TcpRows rows;
    for (std::uint16_t listener = 0; listener < 8; ++listener)
        rows.push_back({MIB_TCP_STATE_LISTEN, Address(0x7F000001u + listener * 256u), Port(20000 + listener), 0, 0});
    while (rows.size() < count) {
        std::uint32_t server = 0x7F000001u + (random() % 8) * 256u;
        std::uint16_t serverPort = static_cast<std::uint16_t>(20000 + random() % 8);
        std::uint16_t clientPort = static_cast<std::uint16_t>(32768 + random() % 28000);
        rows.push_back({MIB_TCP_STATE_ESTAB, Address(server), Port(clientPort), Address(server), Port(serverPort)});
        rows.push_back({MIB_TCP_STATE_ESTAB, Address(server), Port(serverPort), Address(server), Port(clientPort)});
    }
    rows.resize(count);
    return rows;
}

// Connections that share their addresses, with `few` rows spread among
// them (count / 64 is where the sort sets such rows aside) whose addresses
// differ in some bytes: below the rest, above it, and
// equal to one another so that only the dump order tells them apart.
// With `spread`, the rest differ in the remote address's last byte as well,
// which makes the sort's pass count odd.
TcpRows FewDifferentAddresses(std::size_t count, std::size_t few, bool spread = false)
{
    std::mt19937 random(static_cast<std::uint32_t>(few));
    TcpRows rows;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t local = static_cast<std::uint16_t>(random()), remote = static_cast<std::uint16_t>(random());
        std::uint32_t remoteAddress = 0x0A000002 + (spread ? random() % 200 : 0);
        rows.push_back({MIB_TCP_STATE_ESTAB, Address(0x0A000001), Port(local), Address(remoteAddress), Port(remote)});
    }
    const DWORD addresses[] = {0, Address(0x0A000101), Address(0xFF000002), Address(0x0A000002)};
    for (std::size_t i = 0; i < few; ++i) {
        MIB_TCPROW& row = rows[i * 7919 % count];
        row.dwState = static_cast<DWORD>(i);
        row.dwLocalAddr = addresses[i % 3];
        row.dwLocalPort = Port(static_cast<std::uint16_t>(i % 5));
        row.dwRemoteAddr = addresses[(i / 3) % 4];
        row.dwRemotePort = Port(static_cast<std::uint16_t>(i % 2));
    }
    return rows;
}

// Rows that differ in one byte of the key only, byte `at` of the row.
TcpRows OneByteVaries(std::size_t at)
{
    TcpRows rows;
    std::mt19937 random(static_cast<std::uint32_t>(at));
    for (DWORD state = 0; state < 600; ++state) {
        MIB_TCPROW row{state, Address(0x0A000001), Port(80), Address(0xC0A80001), Port(443)};
        reinterpret_cast<std::uint8_t*>(&row)[at] = static_cast<std::uint8_t>(random());
        rows.push_back(row);
    }
    return rows;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases = {
        {"Empty", [] { return TcpRows{}; }},
        {"OneRow",
         [] {
             return TcpRows{{5, Address(1), Port(2), Address(3), Port(4)}};
         }},
        {"EqualEndpointsInEveryState",
         [] {
             TcpRows rows;
             for (DWORD state = 0; state < 300; ++state)
                 rows.push_back({state % 13, Address(0x7F000001), Port(8080), 0, 0});
             return rows;
         }},
        {"PortHighHalvesAreNotPartOfTheKey",
         [] {
             TcpRows rows;
             for (std::uint16_t high = 0; high < 300; ++high)
                 rows.push_back({2, Address(0x7F000001), Port(static_cast<std::uint16_t>(high % 3), 300 - high), 0,
                                 Port(0, high)});
             return rows;
         }},
        {"PortsCompareAsNumbersNotAsStoredBytes",
         [] {
             return TcpRows{{2, Address(1), Port(256), 0, 0},
                            {2, Address(1), Port(2), 0, 0},
                            {2, Address(1), Port(1), Address(2), Port(255)},
                            {2, Address(1), Port(1), Address(2), Port(1)},
                            {2, Address(0x01000000), Port(0), 0, 0}};
         }},
        {"Extremes",
         [] { return Random(2000, 5, [](std::mt19937& random) { return random() % 2 ? 0u : 0xFFFFFFFFu; }); }},
        {"EveryValueRandom", [] { return EveryValueRandom(5000); }},
        {"FewValues", [] { return FewValues(20000); }},
        {"AlreadyInOrder", [] { return ComparisonOrder(FewValues(3000)); }},
        {"InReverseOrder",
         [] {
             TcpRows rows = ComparisonOrder(EveryValueRandom(3000));
             std::reverse(rows.begin(), rows.end());
             return rows;
         }},
        {"LoopbackShape", [] { return LoopbackShape(10000); }},
        {"LargeLoopbackShape", [] { return LoopbackShape(200000); }},
        {"OneRowDiffersInItsAddresses", [] { return FewDifferentAddresses(6400, 1); }},
        {"FewRowsDifferInTheirAddresses", [] { return FewDifferentAddresses(6400, 37); }},
        {"FewRowsDifferWhereAnOddNumberOfPassesRemains", [] { return FewDifferentAddresses(6400, 37, true); }},
        {"AHundredRowsDifferInTheirAddresses", [] { return FewDifferentAddresses(6400, 100); }},
        {"ManyRowsDifferInTheirAddresses", [] { return FewDifferentAddresses(6400, 400); }},
    };
    static const char* const byteNames[] = {"LocalAddress0",  "LocalAddress1",  "LocalAddress2",  "LocalAddress3",
                                            "LocalPort0",     "LocalPort1",     "LocalPort2",     "LocalPort3",
                                            "RemoteAddress0", "RemoteAddress1", "RemoteAddress2", "RemoteAddress3",
                                            "RemotePort0",    "RemotePort1",    "RemotePort2",    "RemotePort3"};
    for (std::size_t at = offsetof(MIB_TCPROW, dwLocalAddr); at < sizeof(MIB_TCPROW); ++at)
        cases.push_back({byteNames[at - 4], [at] { return OneByteVaries(at); }});
    return cases;
}

class RowOrder : public ::testing::TestWithParam<Case> {};

TEST_P(RowOrder, TcpRowsComeInTheComparisonOrder)
{
    const TcpRows rows = GetParam().rows();
    const TcpRows expected = ComparisonOrder(rows);
    TcpRows scratch = rows;
    TcpRows out(rows.size());
    ce::net::OrderTcpRows(scratch, out.data());
    long at = FirstDifference(out, expected);
    EXPECT_EQ(at, -1) << "row " << at << " is " << (at >= 0 ? Describe(out[at]) : "") << ", expected "
                      << (at >= 0 ? Describe(expected[at]) : "");
}

TEST_P(RowOrder, UdpRowsComeInTheComparisonOrder)
{
    std::vector<MIB_UDPROW> rows;
    for (const MIB_TCPROW& row : GetParam().rows())
        rows.push_back({row.dwLocalAddr, row.dwLocalPort});
    const std::vector<MIB_UDPROW> expected = UdpComparisonOrder(rows);
    std::vector<MIB_UDPROW> scratch = rows;
    std::vector<MIB_UDPROW> out(rows.size());
    ce::net::OrderUdpRows(scratch, out.data());
    EXPECT_EQ(FirstDifference(out, expected), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowOrder, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
