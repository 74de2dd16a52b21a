// A clock that stands still until it is told to move, for tests: set in
// place of the machine's (clock.h), timers fall due, taps grow apart and
// dates turn only when the test says so, however fast or slow the machine.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "base/clock.h"

namespace ce {

class SettableClock final : public Clock {
public:
    explicit SettableClock(WallTime wall);

    MonotonicTime Monotonic() const override;
    WallTime Wall() const override;

    // Time passes: both clocks move on by `by`.
    void Advance(std::chrono::nanoseconds by);
    // The wall clock is set, as by a user or a time server; the monotonic
    // clock does not move.
    void SetWall(WallTime wall);

private:
    mutable std::mutex mutex_;
    MonotonicTime monotonic_;
    WallTime wall_;
};

// A settable clock in use for as long as the object lives; the machine's
// clocks answer again after it.
class SettableClockInUse {
public:
    explicit SettableClockInUse(WallTime wall);
    ~SettableClockInUse();
    SettableClockInUse(const SettableClockInUse&) = delete;
    SettableClockInUse& operator=(const SettableClockInUse&) = delete;

    SettableClock& operator*() const { return *clock_; }
    SettableClock* operator->() const { return clock_.get(); }

private:
    std::shared_ptr<SettableClock> clock_;
};

} // namespace ce
