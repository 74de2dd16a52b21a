#include "base/settable_clock.h"

namespace ce {

namespace {

// Far from the steady clock's epoch, so that a time a little before "now"
// still lies after it.
constexpr auto kMonotonicStart = std::chrono::hours(1000);

} // namespace

SettableClock::SettableClock(WallTime wall) : monotonic_(MonotonicTime(kMonotonicStart)), wall_(wall) {}

MonotonicTime SettableClock::Monotonic() const
{
    std::lock_guard lock(mutex_);
    return monotonic_;
}

WallTime SettableClock::Wall() const
{
    std::lock_guard lock(mutex_);
    return wall_;
}

void SettableClock::Advance(std::chrono::nanoseconds by)
{
    {
        std::lock_guard lock(mutex_);
        monotonic_ += std::chrono::duration_cast<MonotonicTime::duration>(by);
        wall_ += std::chrono::duration_cast<WallTime::duration>(by);
    }
    NotifyClockChanged();
}

void SettableClock::SetWall(WallTime wall)
{
    {
        std::lock_guard lock(mutex_);
        wall_ = wall;
    }
    NotifyClockChanged();
}

SettableClockInUse::SettableClockInUse(WallTime wall) : clock_(std::make_shared<SettableClock>(wall))
{
    UseClock(clock_);
}

SettableClockInUse::~SettableClockInUse()
{
    ResetClock();
}

} // namespace ce
