/*
 * Checks that a settable clock, while in scope, replaces the wall clock, the monotonic clock and
 * GetTickCount together, and that the machine's clocks answer again once it is gone. Each test
 * makes its own SettableClockInUse, so the replacement ends with its scope and does not reach the
 * next test. Real clocks move on between calls, so they are bracketed by readings taken before and
 * after.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <windows.h>

#include "base/clock.h"
#include "base/settable_clock.h"

namespace {

using namespace std::chrono_literals;

// A fixed moment; no test reads the real date.
const ce::WallTime kNewYear = std::chrono::sys_days(std::chrono::year(2027) / 1 / 1);

TEST(Clock, ASettableClockInUseIsWhatThePlatformReads)
{
    ce::SettableClockInUse clock(kNewYear);
    const ce::MonotonicTime started = ce::MonotonicNow();
    const DWORD ticks = GetTickCount();
    EXPECT_EQ(ce::WallNow(), kNewYear);

    clock->Advance(1500ms);
    EXPECT_EQ(ce::MonotonicNow() - started, 1500ms);
    // The subtraction is unsigned, so it stays right even if the tick count wraps between the two
    // readings.
    EXPECT_EQ(GetTickCount() - ticks, 1500u);
    EXPECT_EQ(ce::WallNow(), kNewYear + 1500ms);

    // A step of the wall clock leaves the monotonic clock where it is.
    clock->SetWall(kNewYear - 24h);
    EXPECT_EQ(ce::WallNow(), kNewYear - 24h);
    EXPECT_EQ(ce::MonotonicNow() - started, 1500ms);
    EXPECT_EQ(GetTickCount() - ticks, 1500u);
}

TEST(Clock, TheMachinesClocksAnswerAgainOnceTheSettableOneIsGone)
{
    {
        ce::SettableClockInUse clock(kNewYear);
    }
    const auto before = std::chrono::steady_clock::now();
    const auto wallBefore = std::chrono::system_clock::now();
    const ce::MonotonicTime read = ce::MonotonicNow();
    const ce::WallTime wall = ce::WallNow();
    const auto after = std::chrono::steady_clock::now();
    const auto wallAfter = std::chrono::system_clock::now();
    EXPECT_LE(before, read);
    EXPECT_LE(read, after);
    EXPECT_LE(wallBefore, wall);
    EXPECT_LE(wall, wallAfter);
}

TEST(Clock, AWaitOnASettableClockLastsWhatIsLeftOnIt)
{
    ce::SettableClockInUse clock(kNewYear);
    const auto before = std::chrono::steady_clock::now();
    // The real clock is read somewhere between before and after, so a deadline one settable hour
    // ahead must lie between before + 1h and after + 1h.
    const auto deadline = ce::RealDeadline(ce::MonotonicNow() + 1h);
    const auto after = std::chrono::steady_clock::now();
    EXPECT_GE(deadline, before + 1h);
    EXPECT_LE(deadline, after + 1h);
    const auto overdue = ce::RealDeadline(ce::MonotonicNow() - 1h);
    EXPECT_LE(overdue, std::chrono::steady_clock::now()) << "no wait at all";
    // The largest time comes back as it went in; shifting it by the gap between the two clocks
    // could overflow.
    EXPECT_EQ(ce::RealDeadline(ce::MonotonicTime::max()), ce::MonotonicTime::max());
}

TEST(Clock, AWatchHearsEverySettingAndReplacementWhileItLives)
{
    std::atomic<int> heard{0};
    {
        // Declared before the clock, so it is destroyed after it and still hears the reset. With
        // the two swapped it would miss both the replacement and the reset and count 2.
        ce::ClockWatch watch([&] { ++heard; });
        ce::SettableClockInUse clock(kNewYear); // replaced: 1
        clock->Advance(1s);                     // 2
        clock->SetWall(kNewYear);               // 3
    }                                           // reset: 4, then the watch is gone
    EXPECT_EQ(heard.load(), 4);
    // The count staying at 4 shows that the destroyed watch no longer calls its function.
    ce::SettableClockInUse again(kNewYear);
    again->Advance(1s);
    EXPECT_EQ(heard.load(), 4);
}

} // namespace
