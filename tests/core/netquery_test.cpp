/*
 * Tests the table and statistics queries against a scripted IP helper that returns chosen error
 * codes and records how it was called. RefreshTable and RefreshStatistics pick a protocol by name,
 * fetch, and either hand the result to a sink or print it. The tests capture standard output and
 * compare it exactly, with the recording sinks leaving marker lines in it, so the order of steps
 * is visible as well. Some tests also compare the heap's size before and after a query to prove
 * that the fetched block is released. The scripted helper and the sink records are globals, reset
 * before each test and again inside the loops.
 */
#include <gtest/gtest.h>

#include <malloc.h>
#include <string>

#include "netquery.h"
#include "recording_sinks.h"
#include "scripted_iphelper.h"
#include "support/output_capture.h"

namespace {

using testing_support::StdoutCapture;

// Every counter has a different value, rising in report order, so a swapped, skipped or repeated
// field changes the text. The IP heading ends in a colon and the TCP one below doesn't; the
// comparison is exact, so keep both as they are.
const char* const kIpReport =
    "\nIP Statistics:\n"
    "  dwForwarding       = 1\n"
    "  dwDefaultTTL       = 2\n"
    "  dwInReceives       = 3\n"
    "  dwInHdrErrors      = 4\n"
    "  dwInAddrErrors     = 5\n"
    "  dwForwDatagrams    = 6\n"
    "  dwInUnknownProtos  = 7\n"
    "  dwInDiscards       = 8\n"
    "  dwInDelivers       = 9\n"
    "  dwOutRequests      = 10\n"
    "  dwRoutingDiscards  = 11\n"
    "  dwOutDiscards      = 12\n"
    "  dwOutNoRoutes      = 13\n"
    "  dwReasmTimeout     = 14\n"
    "  dwReasmReqds       = 15\n"
    "  dwReasmOks         = 16\n"
    "  dwReasmFails       = 17\n"
    "  dwFragOks          = 18\n"
    "  dwFragFails        = 19\n"
    "  dwFragCreates      = 20\n"
    "  dwNumIf            = 21\n"
    "  dwNumAddr          = 22\n"
    "  dwNumRoutes        = 23\n";

const char* const kTcpReport =
    "\nTCP Statistics\n"
    "  dwRtoAlgorithm     = 1\n"
    "  dwRtoMin           = 2\n"
    "  dwRtoMax           = 3\n"
    "  dwMaxConn          = 4\n"
    "  dwActiveOpens      = 5\n"
    "  dwPassiveOpens     = 6\n"
    "  dwAttemptFails     = 7\n"
    "  dwEstabResets      = 8\n"
    "  dwCurrEstab        = 9\n"
    "  dwInSegs           = 10\n"
    "  dwOutSegs          = 11\n"
    "  dwRetransSegs      = 12\n"
    "  dwInErrs           = 13\n"
    "  dwOutRsts          = 14\n"
    "  dwNumConns         = 15\n";

// Clears the global script and sink records first, so no test sees calls or results left by
// another.
class QueryCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted = ScriptedIpHelper{};
        sinkCalls.clear();
    }

    // Bytes the heap holds; a fetch that frees its block leaves it unchanged.
    static std::size_t HeapInUse() { return mallinfo2().uordblks; }
};

// A name matches when it begins with the whole keyword, in any case: "tCpIp" and "udpx" are
// accepted, while "tc" is too short. Unknown names must neither fetch nor print.
TEST_F(QueryCore, TableNamesMatchByKeywordLengthInAnyCase)
{
    struct Case {
        const WCHAR* name;
        int tcpCalls;
        int udpCalls;
    };
    const Case cases[] = {
        {u"TCP", 1, 0}, {u"tcp", 1, 0},  {u"tCpIp", 1, 0}, {u"tc", 0, 0}, {u"t", 0, 0},
        {u"UDP", 0, 1}, {u"udpx", 0, 1}, {u"icmp", 0, 0},  {u"", 0, 0},   {u"ip", 0, 0},
    };
    for (const Case& c : cases) {
        scripted = ScriptedIpHelper{};
        // A single success code ends the exchange at the first call, so each match counts exactly
        // one fetch.
        scripted.tcp.results = {NO_ERROR};
        scripted.udp.results = {NO_ERROR};
        StdoutCapture capture;
        RefreshTable(c.name);
        std::string out = capture.Finish();
        // Narrows the UTF-16 name one unit at a time, which works because the names are plain
        // ASCII.
        std::string label(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(static_cast<int>(scripted.tcp.calls.size()), c.tcpCalls) << label;
        EXPECT_EQ(static_cast<int>(scripted.udp.calls.size()), c.udpCalls) << label;
        if (c.tcpCalls + c.udpCalls == 0) {
            EXPECT_EQ(out, "") << label;
        }
    }
}

// One scripted exchange: the codes returned call by call, then the number of calls, the text and
// the sink activity they must lead to.
struct TwoCallCase {
    const char* what;
    std::vector<DWORD> results;
    std::size_t calls;
    const char* output;
    bool sinkCalled;
    bool sinkGotNull;
};

// Runs the ask-for-size, allocate, fetch-again exchange for one protocol. The caller passes the
// matching script by reference, along with the expected sink kind and failure text, so TCP and UDP
// share the same cases.
void RunTwoCallCases(const WCHAR* protocol, TableScript& script, SinkCall::Kind kind, const char* failure)
{
    // Success on the first call means that no block was ever allocated: "No error" is printed and
    // the sink gets null. A table that outgrows its block between the calls is not retried; two
    // calls are the limit, and the failure text follows.
    const TwoCallCase cases[] = {
        {"first call succeeds", {NO_ERROR}, 1, "No error\n", true, true},
        {"second call succeeds", {ERROR_INSUFFICIENT_BUFFER, NO_ERROR}, 2, "", true, false},
        {"table grew between the calls",
         {ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER},
         2,
         failure,
         false,
         false},
        {"second call fails otherwise", {ERROR_INSUFFICIENT_BUFFER, ERROR_GEN_FAILURE}, 2, failure, false, false},
        {"first call fails", {ERROR_ACCESS_DENIED}, 1, failure, false, false},
    };
    for (const TwoCallCase& c : cases) {
        script = TableScript{};
        script.results = c.results;
        script.rows = 3;
        sinkCalls.clear();
        // Room is reserved before the heap is measured. Otherwise the recorder's own vectors would
        // grow during the query and look like a leaked block.
        sinkCalls.reserve(8);
        script.calls.reserve(8);
        StdoutCapture capture;
        std::size_t heapBefore = mallinfo2().uordblks;
        RefreshTable(protocol);
        std::size_t heapAfter = mallinfo2().uordblks;
        // Output is collected after the second measurement, so the string it builds stays out of
        // the comparison.
        std::string out = capture.Finish();
        EXPECT_EQ(heapAfter, heapBefore) << c.what << ": the block is freed";
        // An assertion and not an expectation, because the lines below index into the recorded
        // calls.
        ASSERT_EQ(script.calls.size(), c.calls) << c.what;
        EXPECT_TRUE(script.calls[0].nullBlock) << c.what;
        EXPECT_EQ(script.calls[0].sizeIn, 0u) << c.what;
        for (const TableCall& call : script.calls)
            EXPECT_TRUE(call.order) << c.what << ": the table is asked for sorted";
        if (c.calls == 2) {
            EXPECT_FALSE(script.calls[1].nullBlock) << c.what;
            // The second call must pass the size the first one asked for: a 4-byte row count plus
            // three rows, so 4 + 3 * 20 = 64 bytes for TCP and 4 + 3 * 8 = 28 for UDP.
            EXPECT_EQ(script.calls[1].sizeIn, 4u + 3u * (kind == SinkCall::TcpTable ? 20u : 8u)) << c.what;
        }
        // The sink's marker comes after the printed text, which fixes the order: "No error" first,
        // then the sink. On failure the marker must be missing.
        std::string expected =
            c.sinkCalled
                ? std::string(c.output) + (kind == SinkCall::TcpTable ? "[tcp table sink]\n" : "[udp table sink]\n")
                : std::string(c.output);
        EXPECT_EQ(out, expected) << c.what;
        ASSERT_EQ(sinkCalls.size(), c.sinkCalled ? 1u : 0u) << c.what;
        if (c.sinkCalled) {
            EXPECT_EQ(sinkCalls[0].kind, kind);
            EXPECT_EQ(sinkCalls[0].null, c.sinkGotNull) << c.what;
            if (!c.sinkGotNull) {
                EXPECT_EQ(sinkCalls[0].count, 3u) << c.what;
            }
        }
    }
}

TEST_F(QueryCore, TcpTableTwoCallProtocol)
{
    RefreshTable(u"TCP"); // warms up standard output's buffer before heap accounting
    RunTwoCallCases(u"TCP", scripted.tcp, SinkCall::TcpTable, "Ipstat: Couldn't get tcp connection table.\n");
}

TEST_F(QueryCore, UdpTableTwoCallProtocol)
{
    // Run once beforehand so that first-use allocations, such as the output buffer, don't fall
    // between the heap measurements.
    RefreshTable(u"UDP");
    RunTwoCallCases(u"UDP", scripted.udp, SinkCall::UdpTable, "Ipstat: Couldn't get udp table.\n");
}

// Keywords match as prefixes, so "iPv4" selects IP and "ICMPv6" selects ICMP. "ic" is too short
// for ICMP and doesn't begin with "ip", so it is refused, and the message repeats the name as
// given.
TEST_F(QueryCore, StatisticsNamesPickOneStepInOrder)
{
    struct Case {
        const WCHAR* name;
        std::string output;
    };
    const Case cases[] = {
        {u"IP", kIpReport},
        {u"iPv4", kIpReport},
        {u"icmp", "[icmp sink]\n"},
        {u"ICMPv6", "[icmp sink]\n"},
        {u"tcp", kTcpReport},
        {u"Udp", "[udp statistics sink]\n"},
        {u"ic", "IpStat: no available statistics for ic.\n"},
        {u"i", "IpStat: no available statistics for i.\n"},
        {u"tc", "IpStat: no available statistics for tc.\n"},
        {u"snmp counters", "IpStat: no available statistics for snmp counters.\n"},
        {u"", "IpStat: no available statistics for .\n"},
    };
    for (const Case& c : cases) {
        scripted = ScriptedIpHelper{};
        StdoutCapture capture;
        RefreshStatistics(c.name);
        std::string label(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(capture.Finish(), c.output) << label;
        int fetches = scripted.ip.calls + scripted.icmp.calls + scripted.tcpStats.calls + scripted.udpStats.calls;
        // rfind with position 0 is a starts-with test. A refused name must cause no fetch, and an
        // accepted one exactly one across the four protocols.
        EXPECT_EQ(fetches, c.output.rfind("IpStat: no available", 0) == 0 ? 0 : 1) << label;
    }
}

// A null name asks for all four reports: IP, ICMP, TCP, UDP. A failed fetch replaces its own
// section with an error line, and the remaining sections must still appear in their places.
TEST_F(QueryCore, AllStatisticsRunInOrderAndOneFailureStopsNothing)
{
    // A warm-up whose output isn't checked; it gets first-use allocations out of the way before
    // the heap is measured.
    RefreshStatistics(nullptr);
    const struct {
        const char* what;
        // A pointer to member picks which protocol's script to spoil, so one loop body serves the
        // five cases; null spoils none.
        StatisticsScript ScriptedIpHelper::*failing;
        std::string output;
    } cases[] = {
        {"none fails", nullptr, std::string(kIpReport) + "[icmp sink]\n" + kTcpReport + "[udp statistics sink]\n"},
        {"tcp fails", &ScriptedIpHelper::tcpStats,
         std::string(kIpReport) + "[icmp sink]\n" + "IpStat: error in getting tcp statistics.\n" +
             "[udp statistics sink]\n"},
        {"ip fails", &ScriptedIpHelper::ip,
         std::string("IpStat: error in getting ip statistics.\n") + "[icmp sink]\n" + kTcpReport +
             "[udp statistics sink]\n"},
        {"icmp fails", &ScriptedIpHelper::icmp,
         std::string(kIpReport) + "IpStat: error in getting icmp statistics.\n" + kTcpReport +
             "[udp statistics sink]\n"},
        {"udp fails", &ScriptedIpHelper::udpStats,
         std::string(kIpReport) + "[icmp sink]\n" + kTcpReport + "IpStat: error in getting udp statistics.\n"},
    };
    for (const auto& c : cases) {
        scripted = ScriptedIpHelper{};
        if (c.failing)
            (scripted.*c.failing).result = ERROR_GEN_FAILURE;
        sinkCalls.clear();
        sinkCalls.reserve(8);
        StdoutCapture capture;
        std::size_t heapBefore = HeapInUse();
        RefreshStatistics(nullptr);
        std::size_t heapAfter = HeapInUse();
        EXPECT_EQ(capture.Finish(), c.output) << c.what;
        EXPECT_EQ(heapAfter, heapBefore) << c.what << ": every block is freed";
        // Four fetches even when one fails, which rules out both an early stop and a retry.
        EXPECT_EQ(scripted.ip.calls + scripted.icmp.calls + scripted.tcpStats.calls + scripted.udpStats.calls, 4);
        // A failed fetch must skip its sink, not call it with null.
        for (const SinkCall& call : sinkCalls)
            EXPECT_FALSE(call.null);
    }
}

TEST_F(QueryCore, ReportsShowFullUnsignedCountersAndNothingForNull)
{
    MIB_IPSTATS ip{};
    // Printed as signed, this would read -1 and the TCP value below -2147483648; the expected
    // texts are 4294967295 and 2147483648.
    ip.dwForwarding = 0xFFFFFFFFu;
    MIB_TCPSTATS tcp{};
    tcp.dwMaxConn = 0x80000000u;
    StdoutCapture capture;
    // The null calls come first on purpose. The check that the output begins with the IP heading
    // then also proves that they printed nothing.
    PrintIpStatistics(nullptr);
    PrintTcpStatistics(nullptr);
    PrintIpStatistics(&ip);
    PrintTcpStatistics(&tcp);
    std::string out = capture.Finish();
    EXPECT_EQ(out.rfind("\nIP Statistics:\n  dwForwarding       = 4294967295\n  dwDefaultTTL       = 0\n", 0), 0u)
        << out;
    // The TCP report follows the IP one, so it is searched for anywhere in the output and not at
    // the start.
    EXPECT_NE(
        out.find("\nTCP Statistics\n  dwRtoAlgorithm     = 0\n  dwRtoMin           = 0\n  dwRtoMax           = 0\n"
                 "  dwMaxConn          = 2147483648\n"),
        std::string::npos)
        << out;
}

} // namespace
