// The viewer's three lists, filled from the tables of a private network
// namespace where the test holds known sockets.
#include <gtest/gtest.h>

#include "viewer_harness.h"

namespace {

using namespace viewer_test;

// The sockets belong to the fixture, so they stay open until after the test body's own viewer
// object has been destroyed.
class ViewerRows : public ViewerTest {
protected:
    Endpoints endpoints;
};

// The arguments follow the list's columns, remote end first, although the rows are sorted by the
// local end.
std::vector<std::u16string> Connection(std::u16string remote, std::u16string remotePort, std::u16string host,
                                       std::u16string local, std::u16string localPort)
{
    return {remote, remotePort, host, local, localPort, u"Connected"};
}

// A listener has no peer: its remote port is blank and its host column reads "Local". The local
// address is the default one of Endpoints::Listen.
std::vector<std::u16string> Listener(std::u16string port)
{
    return {u"0.0.0.0", u"", u"Local", u"127.0.0.1", port, u"Listening"};
}

const std::string tcpHeader =
    "TCP TABLE\n"
    "            Loc Addr   Loc Port             Rem Addr   Rem Port State\n";

TEST_F(ViewerRows, ConnectionsShowAndListenersOnlyWhenAsked)
{
    ASSERT_GE(endpoints.Listen(4000), 0);
    // No Accept is needed: the kernel completes the handshake while the connection waits in the
    // listener's queue. Both ends lie in this namespace, so one connection gives two rows, each
    // with the other's port as its remote port.
    ASSERT_GE(endpoints.Connect(4000, 41000), 0);
    const auto client = Connection(u"127.0.0.1", u"4000", u"localhost", u"127.0.0.1", u"41000");
    const auto server = Connection(u"127.0.0.1", u"41000", u"localhost", u"127.0.0.1", u"4000");
    // Rows come in the table's sorted order: local address, then local port.
    const struct {
        const char* what;
        int listen;
        int connected; // -1: neither stored
        Rows rows;
    } cases[] = {
        {"no settings", 0, -1, {server, client}},
        {"listening ports shown", 1, 0, {Listener(u"4000"), server, client}},
        {"only connected", 0, 1, {server, client}},
        {"both", 1, 1, {Listener(u"4000"), server, client}},
    };
    // Stored settings last from one case to the next, so the case without any has to come first.
    // Each case needs its own viewer, and the previous one is destroyed at the end of its pass; a
    // second viewer started beside a running one would only bring that one forward and end.
    for (const auto& c : cases) {
        // The viewer reads "Connected" first and stops at the first value missing.
        if (c.connected >= 0) {
            ASSERT_EQ(StoreSetting(u"Connected", static_cast<DWORD>(c.connected)), ERROR_SUCCESS);
            ASSERT_EQ(StoreSetting(u"Listen", static_cast<DWORD>(c.listen)), ERROR_SUCCESS);
        }
        RunningViewer viewer;
        auto report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == c.rows; });
        EXPECT_EQ(ListRows(report, IDC_TCP_LIST), c.rows) << c.what;
        // Standard output carries the table headers and nothing else.
        std::string rest = viewer.Output();
        // Demands at least one header before the loop strips the repeats, since empty output would
        // otherwise pass.
        EXPECT_EQ(rest.substr(0, tcpHeader.size()), tcpHeader) << c.what;
        while (rest.starts_with(tcpHeader))
            rest = rest.substr(tcpHeader.size());
        EXPECT_EQ(rest, "") << c.what;
    }
}

TEST_F(ViewerRows, HostNamesComeFromReverseLookups)
{
    // 127.77.1.2 has no name anywhere; 127.0.0.1 is "localhost" in /etc/hosts.
    ASSERT_GE(endpoints.Listen(4100, "127.77.1.2"), 0);
    ASSERT_GE(endpoints.Connect(4100, 41100, "127.77.1.2", "127.0.0.1"), 0);
    const Rows expected{
        Connection(u"127.77.1.2", u"4100", u"Unknown", u"127.0.0.1", u"41100"),
        Connection(u"127.0.0.1", u"41100", u"localhost", u"127.77.1.2", u"4100"),
    };
    RunningViewer viewer;
    auto report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == expected; });
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), expected);
}

TEST_F(ViewerRows, RowsAreRewrittenInPlaceAppendedAndTrimmedKeepingTheSelection)
{
    // Stored so that the viewer goes on to read "Listen"; a 0 here does not hide the connected
    // rows.
    ASSERT_EQ(StoreSetting(u"Connected", 0), ERROR_SUCCESS);
    ASSERT_EQ(StoreSetting(u"Listen", 1), ERROR_SUCCESS);
    ASSERT_GE(endpoints.Listen(4000), 0);
    ASSERT_GE(endpoints.Listen(5000), 0);
    int first = endpoints.Connect(4000, 41000);
    ASSERT_GE(first, 0);
    const auto server1 = Connection(u"127.0.0.1", u"41000", u"localhost", u"127.0.0.1", u"4000");
    const auto server2 = Connection(u"127.0.0.1", u"41001", u"localhost", u"127.0.0.1", u"4000");
    const auto client1 = Connection(u"127.0.0.1", u"4000", u"localhost", u"127.0.0.1", u"41000");
    const auto client2 = Connection(u"127.0.0.1", u"4000", u"localhost", u"127.0.0.1", u"41001");
    // Sorted by local port: 4000 twice, 5000, then 41000. The second connection puts server2 at
    // index 2, which moves the listener on 5000 from row 2 to row 3.
    const Rows before{Listener(u"4000"), server1, Listener(u"5000"), client1};
    const Rows grown{Listener(u"4000"), server1, server2, Listener(u"5000"), client1, client2};

    RunningViewer viewer;
    // The inner lambda keeps a reference to the rows, so it must be given a named Rows that
    // outlives the wait, not a temporary.
    auto rowsAre = [](const Rows& rows) {
        return [&rows](const WindowReport& r) { return ListRows(r, IDC_TCP_LIST) == rows; };
    };
    ASSERT_EQ(ListRows(viewer.WaitFor(rowsAre(before)), IDC_TCP_LIST), before);
    // A listening row takes the selection without opening anything.
    ASSERT_TRUE(viewer.TapRow(IDC_TCP_LIST, 2));
    auto report = viewer.Report();
    ASSERT_NE(Control(report, IDC_TCP_LIST), nullptr);
    EXPECT_EQ(Control(report, IDC_TCP_LIST)->selectionMark, 2);

    int second = endpoints.Connect(4000, 41001);
    ASSERT_GE(second, 0);
    report = viewer.WaitFor(rowsAre(grown));
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), grown);
    // Rows are overwritten by index: the selection stays on row 2, whatever it holds now.
    EXPECT_EQ(Control(report, IDC_TCP_LIST)->selectionMark, 2);

    // The reset takes both ends out of the table at once, so the list shrinks from six rows to
    // four without passing through closing states.
    endpoints.Abort(second);
    report = viewer.WaitFor(rowsAre(before));
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), before);
    EXPECT_EQ(Control(report, IDC_TCP_LIST)->selectionMark, 2);

    // Four rows become two, so index 2, which carried the selection, no longer exists.
    endpoints.Abort(first);
    const Rows listenersOnly{Listener(u"4000"), Listener(u"5000")};
    report = viewer.WaitFor(rowsAre(listenersOnly));
    EXPECT_EQ(ListRows(report, IDC_TCP_LIST), listenersOnly);
    EXPECT_EQ(Control(report, IDC_TCP_LIST)->selectionMark, -1) << "the selected row was trimmed";
}

TEST_F(ViewerRows, UdpPageListsEveryListener)
{
    // In the private namespace these well-known ports cannot clash with services of the host.
    ASSERT_GE(endpoints.BindUdp(53, "0.0.0.0"), 0);
    ASSERT_GE(endpoints.BindUdp(137, "127.0.0.1"), 0);
    int last = endpoints.BindUdp(138, "127.0.0.1");
    ASSERT_GE(last, 0);
    // UDP rows have three columns, as there is no remote end, and are sorted by address and then
    // by port.
    const Rows three{
        {u"0.0.0.0", u"53", u"Listening"}, {u"127.0.0.1", u"137", u"Listening"}, {u"127.0.0.1", u"138", u"Listening"}};

    RunningViewer viewer;
    ASSERT_TRUE(viewer.TapTab(1));
    auto report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_UDP_LIST) == three; });
    EXPECT_EQ(ListRows(report, IDC_UDP_LIST), three);

    // A UDP socket has no connection to reset; dropping the descriptor closes it, and its row goes
    // at a later refresh.
    endpoints.Abort(last);
    const Rows two(three.begin(), three.begin() + 2);
    report = viewer.WaitFor([&](const WindowReport& r) { return ListRows(r, IDC_UDP_LIST) == two; });
    EXPECT_EQ(ListRows(report, IDC_UDP_LIST), two);
}

TEST_F(ViewerRows, IcmpPageShowsThirteenCountersRewrittenInPlace)
{
    const std::u16string names[] = {u"dwMsgs",        u"dwErrors",     u"dwDestUnreachs",  u"dwTimeExcds",
                                    u"dwParmProbs",   u"dwSrcQuenchs", u"dwRedirects",     u"dwEchos",
                                    u"dwEchoReps",    u"dwTimestamps", u"dwTimestampReps", u"dwAddrMasks",
                                    u"dwAddrMaskReps"};
    RunningViewer viewer;
    ASSERT_TRUE(viewer.TapTab(2));
    auto report = viewer.WaitFor([](const WindowReport& r) { return ListRows(r, IDC_ICMP_LIST).size() == 13; });
    Rows rows = ListRows(report, IDC_ICMP_LIST);
    // Stops before the rows are indexed, in case the wait ended with fewer.
    ASSERT_EQ(rows.size(), 13u);
    for (std::size_t k = 0; k < 13; ++k)
        EXPECT_EQ(rows[k][0], names[k]);
    // A fresh namespace has seen no echo yet.
    EXPECT_EQ(rows[7], (std::vector<std::u16string>{u"dwEchos", u"0", u"0"}));

    // The namespace talks to itself, so a single ping is counted both as sent and as received, for
    // the request and for the reply. That is why both number columns of both rows go from 0 to 1.
    ASSERT_NO_THROW(testing_support::PingSelf());
    auto echoed = [](const WindowReport& r) {
        // The size is tested before rows 7 and 8 are read, because a report may come while the
        // list is still short.
        Rows now = ListRows(r, IDC_ICMP_LIST);
        return now.size() == 13 && now[7][1] == u"1" && now[8][2] == u"1";
    };
    report = viewer.WaitFor(echoed);
    rows = ListRows(report, IDC_ICMP_LIST);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[7], (std::vector<std::u16string>{u"dwEchos", u"1", u"1"}));
    EXPECT_EQ(rows[8], (std::vector<std::u16string>{u"dwEchoReps", u"1", u"1"}));
    // The names are checked again after the counters changed, to show that the rewrite left each
    // row in its place.
    for (std::size_t k = 0; k < 13; ++k)
        EXPECT_EQ(rows[k][0], names[k]);
}

} // namespace
