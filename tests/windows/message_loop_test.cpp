/*
 * Checks the order and timing in which the queue hands out posted messages, the quit message and
 * timer ticks. The fixture gives each test a hidden recording window, a drained queue and a clock
 * that the test moves itself. A test arms timers or posts messages, advances the clock and then
 * looks at what PeekMessage or GetMessage yields, so a tick that shows up or stays away depends on
 * the periods, not on real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/settable_clock.h"
#include "recorder.h"

namespace {

using namespace std::chrono_literals;

// Timers run on a settable clock: a tick falls due when the test moves the
// clock on, however busy the machine.
class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterRecorder();
        // The list is shared by the tests of the program, so entries of earlier windows have to go
        // first.
        recorded.clear();
        window = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        MSG drain;
        // The queue belongs to the thread, not to the window: a message left over here would turn
        // up in the tests that peek or get with a null window.
        while (PeekMessage(&drain, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override { DestroyWindow(window); }

    ce::SettableClockInUse clock{std::chrono::sys_days(std::chrono::year(2027) / 1 / 1)};
    HWND window = nullptr;
};

TEST_F(MessageLoop, PostedMessagesComeBeforeTimersAndQuitEndsTheLoop)
{
    SetTimer(window, 1, 1, nullptr);
    // The tick is overdue before anything is posted, so only its lower priority can keep it behind
    // the posts.
    clock->Advance(20ms);
    PostMessage(window, WM_USER + 1, 0, 0);
    PostMessage(window, WM_USER + 2, 0, 0);
    PostQuitMessage(3);
    MSG message;
    std::vector<UINT> order;
    // GetMessage returns 0 for WM_QUIT, which ends the loop with that message still in the
    // variable for the checks below.
    while (GetMessage(&message, nullptr, 0, 0) > 0)
        order.push_back(message.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << "the overdue tick is still there";
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.wParam, 1u);
    KillTimer(window, 1);
}

TEST_F(MessageLoop, OverdueTicksCoalesceAndSettingATimerAgainReplacesItsPeriod)
{
    SetTimer(window, 1, 30, nullptr);
    clock->Advance(200ms); // several periods
    MSG message;
    ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_FALSE(PeekMessage(&message, window, 0, 0, PM_REMOVE)) << "one tick however late";

    SetTimer(window, 1, 1, nullptr);
    clock->Advance(10ms);
    ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    // Same window and id, so this replaces the short timer; had that one lived on, the next 20 ms
    // would bring a tick.
    SetTimer(window, 1, 100000, nullptr); // re-armed from the tick, as the viewer does
    clock->Advance(20ms);
    EXPECT_FALSE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
}

TEST_F(MessageLoop, GetMessageSleepsUntilTheNextTick)
{
    // An hour's timer: GetMessage returns only because the clock is moved on
    // while it sleeps (or before it sleeps; either way the tick is due).
    SetTimer(window, 5, 3600 * 1000, nullptr);
    std::thread mover([this] { clock->Advance(1h); });
    MSG message;
    ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
    mover.join();
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.wParam, 5u);
    DispatchMessage(&message);
    EXPECT_EQ(MessagesFor(window).back(), static_cast<UINT>(WM_TIMER));
    KillTimer(window, 5);
}

TEST_F(MessageLoop, PeriodsBelowTheMinimumRunAtTheMinimum)
{
    constexpr int kTicks = 5;
    const struct {
        UINT elapse;
        int period;
    } cases[] = {{0, USER_TIMER_MINIMUM}, {1, USER_TIMER_MINIMUM}, {9, USER_TIMER_MINIMUM}, {25, 25}};
    for (const auto& timer : cases) {
        SCOPED_TRACE(timer.elapse);
        SetTimer(window, 1, timer.elapse, nullptr);
        MSG message;
        // Each tick falls due a period after the one before was taken.
        for (int tick = 0; tick < kTicks; ++tick) {
            // For a period of 25 the clock moves 24 ms without a tick, then 1 ms with one; as it
            // is taken at once, the next falls due at 50.
            clock->Advance(std::chrono::milliseconds(timer.period - 1));
            EXPECT_FALSE(PeekMessage(&message, window, 0, 0, PM_REMOVE)) << "tick " << tick << " came early";
            clock->Advance(1ms);
            ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE)) << "tick " << tick;
            ASSERT_EQ(message.message, static_cast<UINT>(WM_TIMER));
        }
        KillTimer(window, 1);
    }
}

TEST_F(MessageLoop, TimersAndPostsOfADestroyedWindowGoAway)
{
    HWND doomed = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetTimer(doomed, 1, 1, nullptr);
    PostMessage(doomed, WM_USER, 0, 0);
    DestroyWindow(doomed);
    clock->Advance(10ms);
    MSG message;
    // With a null window, a leftover of any window of this thread would show.
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessage(doomed, WM_USER, 0, 0));
    EXPECT_EQ(SetTimer(doomed, 1, 1, nullptr), 0u);
}

} // namespace
