/*
 * Tests the order in which a thread's queue hands out posted messages, the quit message and timer
 * ticks, and how timers are re-armed, held to a minimum period and dropped with their window. The
 * fixture creates one popup of the recording class for each test and empties the queue, so what a
 * test retrieves comes from its own posts and timers. The timers have no callback, so a tick
 * arrives as WM_TIMER with the timer's id in wParam.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "recorder.h"

namespace {

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class must exist before CreateWindowEx looks it up by name.
        RegisterRecorder();
        recorded.clear();
        window = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        MSG drain;
        // The null window takes messages for the whole thread, so leftovers of window creation
        // cannot be counted by a test.
        while (PeekMessage(&drain, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override { DestroyWindow(window); }

    HWND window = nullptr;
};

TEST_F(MessageLoop, PostedMessagesComeBeforeTimersAndQuitEndsTheLoop)
{
    // The tick is overdue before anything is posted, so the order below comes from priority and
    // not from arrival time.
    SetTimer(window, 1, 1, nullptr);
    Sleep(20);
    PostMessage(window, WM_USER + 1, 0, 0);
    PostMessage(window, WM_USER + 2, 0, 0);
    PostQuitMessage(3);
    MSG message;
    std::vector<UINT> order;
    // GetMessage returns 0 for WM_QUIT, so the quit message is not added to the order, but it
    // still fills `message` with the exit code 3 in wParam.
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
    Sleep(200); // several periods
    MSG message;
    ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    // 200 ms hold six whole periods of 30 ms, yet the first PeekMessage took the one tick there
    // was.
    EXPECT_FALSE(PeekMessage(&message, window, 0, 0, PM_REMOVE)) << "one tick however late";

    SetTimer(window, 1, 1, nullptr);
    Sleep(10);
    ASSERT_TRUE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    // The same window and id name the same timer, so this replaces the short period instead of
    // adding a second timer.
    SetTimer(window, 1, 100000, nullptr); // re-armed from the tick, as the viewer does
    Sleep(20);
    EXPECT_FALSE(PeekMessage(&message, window, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
}

TEST_F(MessageLoop, GetMessageSleepsUntilTheNextTick)
{
    SetTimer(window, 5, 40, nullptr);
    MSG message;
    ASSERT_EQ(GetMessage(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(message.wParam, 5u);
    // Dispatching runs RecordingProc, which is what puts the tick into `recorded`.
    DispatchMessage(&message);
    EXPECT_EQ(MessagesFor(window).back(), static_cast<UINT>(WM_TIMER));
    KillTimer(window, 5);
}

TEST_F(MessageLoop, PeriodsBelowTheMinimumRunAtTheMinimum)
{
    constexpr int kTicks = 5;
    // Each tick is due a period after the one before was taken, so five
    // ticks take at least five periods however busy the machine is.
    const struct {
        UINT elapse;
        int period;
    } cases[] = {{0, USER_TIMER_MINIMUM}, {1, USER_TIMER_MINIMUM}, {9, USER_TIMER_MINIMUM}, {25, 25}};
    for (const auto& timer : cases) {
        SCOPED_TRACE(timer.elapse);
        auto start = std::chrono::steady_clock::now();
        SetTimer(window, 1, timer.elapse, nullptr);
        MSG message;
        for (int tick = 0; tick < kTicks; ++tick) {
            ASSERT_EQ(GetMessage(&message, window, 0, 0), TRUE);
            ASSERT_EQ(message.message, static_cast<UINT>(WM_TIMER));
        }
        // A lower bound only, so a slow machine cannot fail it: at 25 ms, five ticks need at least
        // 125 ms.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kTicks * timer.period));
        KillTimer(window, 1);
    }
}

TEST_F(MessageLoop, TimersAndPostsOfADestroyedWindowGoAway)
{
    HWND doomed = CreateWindowEx(0, u"Recorder", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetTimer(doomed, 1, 1, nullptr);
    PostMessage(doomed, WM_USER, 0, 0);
    DestroyWindow(doomed);
    Sleep(10);
    MSG message;
    // With no window filter this would also return a message still queued for the destroyed
    // window.
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessage(doomed, WM_USER, 0, 0));
    EXPECT_EQ(SetTimer(doomed, 1, 1, nullptr), 0u);
}

} // namespace
