// The Today screen as the item's host: the reload broadcast, bad
// registrations beside a good one, and taps that start the viewer.
#include <signal.h>

#include <algorithm>
#include <thread>

#include "support/sockets.h"
#include "today_harness.h"
#include "todayitem/strip_layout.h"

namespace today_test {
namespace {

using namespace std::chrono_literals;

bool HasItem(const WindowReport& report)
{
    return Find(report, u"Tallyport") != nullptr;
}

int ViewerCount()
{
    int count = 0;
    for (const auto& process : ce::session::Inspector().Processes())
        count += process.program == "Tallyport.exe";
    return count;
}

TEST_F(TodayTest, ReloadBroadcastDropsAndAddsTheItemWhichContinuesItsRotation)
{
    Registration disabled = kTallyport;
    disabled.enabled = 0;
    ASSERT_EQ(Register(disabled), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    Surface background = BackgroundThenItem(today);
    // Into the UDP page, then out and back in.
    ASSERT_TRUE(today.WaitFetches(3));
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(SetEnabled(kTallyport.name, 0), ERROR_SUCCESS);
    BroadcastReload();
    EXPECT_FALSE(HasItem(today.WaitFor([](const WindowReport& r) { return !HasItem(r); })));
    ASSERT_EQ(SetEnabled(kTallyport.name, 1), ERROR_SUCCESS);
    BroadcastReload();
    EXPECT_TRUE(HasItem(today.WaitFor(HasItem)));

    // The module stayed loaded: the new window goes on from the UDP page to
    // ICMP without a new round of TCP fetches.
    Surface icmp = ExpectedStrip(background, Page::Icmp, {u"ICMP", u"0", u"0"});
    EXPECT_TRUE(WaitForStrip(today, icmp, 8s));
    EXPECT_EQ(today.TcpFetches(), 3);
    EXPECT_TRUE(today.WaitFetches(4));
}

TEST_F(TodayTest, BadRegistrationsLeaveTheOtherItemsWorkingWithOneLineEach)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    const Registration bad[] = {
        {u"Absent", u"\\Windows\\Absent.dll"},   // no such library
        {u"NoEntry", u"\\Windows\\NoEntry.dll"}, // no export 240
        {u"Zero", u"\\Windows\\Misfit.dll"},     // answers 0
        {u"Orphan", u"\\Windows\\Misfit.dll"},   // a window that is not the screen's child
        {u"Tall", u"\\Windows\\Misfit.dll"},     // asks for 100000 pixels
    };
    for (const auto& item : bad)
        ASSERT_EQ(Register(item), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    WindowReport report = today.Report();
    const ReportedWindow* item = Find(report, u"Tallyport");
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->bottom - item->top, 0);
    EXPECT_TRUE(today.WaitFetches(1));

    std::string errors = today.Errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 5) << errors;
    for (const char* name : {"Absent", "NoEntry", "Zero", "Orphan", "Tall"})
        EXPECT_NE(errors.find(std::string("Today: item ") + name + " "), std::string::npos) << name;
    // The tall item keeps to what is left of the screen.
    const ReportedWindow* tall = Find(report, u"Misfit");
    ASSERT_NE(tall, nullptr);
    EXPECT_LE(tall->bottom, 26 + 268);
}

TEST_F(TodayTest, TapStartsTheViewerAndASecondTapBringsItForward)
{
    ASSERT_EQ(Register(kTallyport), ERROR_SUCCESS);
    RunningProgram today("today.exe");
    ASSERT_TRUE(HasItem(today.Report()));
    ASSERT_TRUE(today.Tap(120, kStripTop + 11));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ViewerCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(ViewerCount(), 1);

    // The viewer covers the screen; the Today screen's pen still reaches the
    // strip through the inspector, as a second start would.
    ASSERT_TRUE(today.Tap(120, kStripTop + 11));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(ViewerCount(), 1);
    for (const auto& process : ce::session::Inspector().Processes())
        if (process.program == "Tallyport.exe")
            kill(process.pid, SIGTERM);
}

} // namespace
} // namespace today_test
