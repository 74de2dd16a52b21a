// The strip on the Today screen: where and how each page is drawn, the
// rotation with the namespace's own counts, and pages switched off.
#include <sys/socket.h>

#include <thread>

#include "support/sockets.h"
#include "strip_layout.h"
#include "today_harness.h"

namespace today_test {
namespace {

using namespace std::chrono_literals;
using testing_support::Endpoint;

// Two listeners and one connection (two established rows); two UDP sockets
// with three datagrams between them; two pings of loopback.
struct KnownTraffic {
    KnownTraffic()
    {
        listeners.push_back(testing_support::TcpListener(Endpoint("127.0.0.1", 7001)));
        listeners.push_back(testing_support::TcpListener(Endpoint("127.0.0.1", 7002)));
        connection = testing_support::Connect(listeners[0].Get());
        udp.push_back(testing_support::UdpSocket(Endpoint("127.0.0.1", 7101)));
        udp.push_back(testing_support::UdpSocket(Endpoint("127.0.0.1", 7102)));
        sockaddr_in to = Endpoint("127.0.0.1", 7102);
        char byte = 'x';
        for (int i = 0; i < 3; ++i) {
            sendto(udp[0].Get(), &byte, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            recv(udp[1].Get(), &byte, 1, 0);
        }
        testing_support::PingSelf();
        testing_support::PingSelf();
    }
    std::vector<testing_support::UniqueFd> listeners, udp;
    testing_support::Connection connection;
};

TEST_F(TodayTest, StripRotatesThroughItsPagesOverTheBackgroundWithTheNamespaceCounts)
{
    KnownTraffic traffic;
    Registration disabled = kTallyport;
    disabled.enabled = 0;
    ASSERT_EQ(Register(disabled), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    Surface background = BackgroundThenItem(today);

    // Ticks within a page redraw from x = 80: the label stays as the first
    // whole paint left it, empty, while the TCP counts come in.
    EXPECT_TRUE(WaitForStrip(today, ExpectedStrip(background, Page::Tcp, {u"", u"2", u"2"}), 6s));
    EXPECT_LE(today.TcpFetches(), 3);

    // A page change redraws from x = 30, label included.
    EXPECT_TRUE(WaitForStrip(today, ExpectedStrip(background, Page::Udp, {u"UDP", u"2", u"3", u"3"})));
    EXPECT_EQ(today.TcpFetches(), 3) << "UDP comes with the fourth tick";
    EXPECT_TRUE(WaitForStrip(today, ExpectedStrip(background, Page::Icmp, {u"ICMP", u"2", u"2"})));
    EXPECT_EQ(today.TcpFetches(), 3) << "the UDP and ICMP pages fetch no TCP table";
    EXPECT_TRUE(WaitForStrip(today, ExpectedStrip(background, Page::Tcp, {u"TCP/IP", u"2", u"2"})));
    EXPECT_GE(today.TcpFetches(), 4) << "TCP again from the twelfth tick";
    EXPECT_EQ(today.Errors(), "");
}

// The icon in its own 16 x 16 size at (3, 2): clear of the label at x 30
// and of the strip's bottom, which a stretched 32 x 32 icon would run over.
TEST_F(TodayTest, TheIconStandsAtThreeTwoInItsOwnSixteenPixels)
{
    Registration disabled = kTallyport;
    disabled.enabled = 0;
    ASSERT_EQ(Register(disabled), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    Surface background = BackgroundThenItem(today);
    Surface expected = ExpectedStrip(background, Page::Tcp, {});
    constexpr int kLabelX = 30;
    Surface strip = background;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
        strip = StripOf(today.Screen());
        if (SameRegion(strip, expected, 0, kLabelX))
            break;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(SameRegion(strip, expected, 0, kLabelX)) << "the icon as its own image draws it";

    // Left of the label, only the icon's square differs from the background.
    int inside = 0, outside = 0;
    for (int y = 0; y < kStripHeight; ++y)
        for (int x = 0; x < kLabelX; ++x) {
            bool inIcon = x >= kIconAt.x && x < kIconAt.x + kIconSide && y >= kIconAt.y && y < kIconAt.y + kIconSide;
            if (strip.At(x, y) != background.At(x, y))
                ++(inIcon ? inside : outside);
        }
    EXPECT_GT(inside, kIconSide * kIconSide / 2) << "the icon is drawn";
    EXPECT_EQ(outside, 0) << "and nothing of it beyond its 16 x 16 square";
}

struct SwitchedOff {
    const char* name;
    DWORD tcp, udp, icmp;
};

class PagesSwitchedOff : public TodayTest, public ::testing::WithParamInterface<SwitchedOff> {};

TEST_P(PagesSwitchedOff, AreSkippedWithoutFetchOrDrawing)
{
    const SwitchedOff& off = GetParam();
    KnownTraffic traffic;
    for (auto [name, value] : {std::pair{u"TCP", off.tcp}, {u"UDP", off.udp}, {u"ICMP", off.icmp}})
        ASSERT_EQ(StoreSetting(name, value), ERROR_SUCCESS);
    Registration disabled = kTallyport;
    disabled.enabled = 0;
    ASSERT_EQ(Register(disabled), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    Surface background = BackgroundThenItem(today);

    if (off.tcp == 0 && off.udp == 0 && off.icmp == 0) {
        // Nothing is fetched and nothing drawn after the background capture,
        // though every tick still paints the item: once it has painted four
        // times, each page has had its turn.
        auto paints = [](const WindowReport& report) {
            const ReportedWindow* item = Find(report, u"Tallyport");
            return item != nullptr ? item->paints : 0u;
        };
        const unsigned before = paints(today.Report());
        const WindowReport later = today.WaitFor([&](const WindowReport& r) { return paints(r) >= before + 4; }, 20s);
        ASSERT_GE(paints(later), before + 4) << "the item's ticks paint it";
        EXPECT_TRUE(SameRegion(StripOf(today.Screen()), background, 0, kStripWidth));
        EXPECT_EQ(today.TcpFetches(), 0);
        return;
    }
    // UDP off: the TCP page, then straight to ICMP on the tick after the
    // UDP page's turn, with no UDP page drawn on the way.
    ASSERT_TRUE(today.WaitFetches(3));
    auto udpPage = ExpectedStrip(background, Page::Udp, {u"UDP", u"2", u"3", u"3"});
    auto icmpPage = ExpectedStrip(background, Page::Icmp, {u"ICMP", u"2", u"2"});
    auto deadline = std::chrono::steady_clock::now() + 8s;
    bool sawIcmp = false;
    while (!sawIcmp && std::chrono::steady_clock::now() < deadline) {
        Surface strip = StripOf(today.Screen());
        EXPECT_FALSE(SameRegion(strip, udpPage, 30, 100)) << "the UDP page is drawn";
        sawIcmp = SameRegion(strip, icmpPage, 0, kStripWidth);
    }
    EXPECT_TRUE(sawIcmp);
    EXPECT_EQ(today.TcpFetches(), 3);
}

INSTANTIATE_TEST_SUITE_P(Today, PagesSwitchedOff,
                         ::testing::Values(SwitchedOff{"UdpOff", 1, 0, 1}, SwitchedOff{"AllOff", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace today_test
