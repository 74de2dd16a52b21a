// The one place the platform reads the time: a monotonic clock for timers,
// double taps and bounds, and the wall clock for dates. The machine's own
// clocks answer until a test puts a clock of its own in their place (a
// SettableClock, settable_clock.h), and again once it is taken away.
//
// Something that sleeps until a time on this clock keeps a ClockWatch: it is
// called when the clock is replaced or set, so the sleeper can work out its
// deadline again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ce {

struct ClockWatches;

using MonotonicTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual MonotonicTime Monotonic() const = 0;
    virtual WallTime Wall() const = 0;
};

// The clock in use.
MonotonicTime MonotonicNow();
WallTime WallNow();

// Puts the clock in place of the machine's for the whole process, until
// ResetClock(); a null clock is the same as ResetClock().
void UseClock(std::shared_ptr<const Clock> clock);
void ResetClock();

// The point on the machine's steady clock at which a wait for `due` on the
// clock in use ends: `due` itself with the machine's clock; with another one
// as far off as `due` is from that clock's now.
std::chrono::steady_clock::time_point RealDeadline(MonotonicTime due);

// Tells every watch that the clock in use was set or replaced.
void NotifyClockChanged();

// Calls `changed` (from any thread) whenever the clock in use is set or
// replaced, while the watch lives. `changed` must not make or drop watches.
class ClockWatch {
public:
    explicit ClockWatch(std::function<void()> changed);
    ~ClockWatch();
    ClockWatch(const ClockWatch&) = delete;
    ClockWatch& operator=(const ClockWatch&) = delete;

private:
    std::shared_ptr<ClockWatches> watches_;
    std::uint64_t id_ = 0;
};

} // namespace ce
