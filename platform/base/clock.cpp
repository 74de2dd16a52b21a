#include "base/clock.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace ce {

struct ClockWatches {
    std::mutex mutex;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> changed;
};

namespace {

// Set while a test's clock is in place; the machine's clocks are read
// without the lock. Constant-initialised, so it can be read at any time,
// also while the process ends.
std::atomic<bool> replaced{false};

struct ClockInUse {
    std::mutex mutex;
    std::shared_ptr<const Clock> clock;
};

ClockInUse& InUse()
{
    static ClockInUse inUse;
    return inUse;
}

std::shared_ptr<const Clock> Replacement()
{
    if (!replaced.load(std::memory_order_acquire))
        return nullptr;
    ClockInUse& inUse = InUse();
    std::lock_guard lock(inUse.mutex);
    return inUse.clock;
}

// Each watch holds the list it is on, so a queue that goes away while the
// process ends (after the function's static) still finds it.
const std::shared_ptr<ClockWatches>& AllWatches()
{
    static const auto watches = std::make_shared<ClockWatches>();
    return watches;
}

} // namespace

MonotonicTime MonotonicNow()
{
    if (auto clock = Replacement())
        return clock->Monotonic();
    return std::chrono::steady_clock::now();
}

WallTime WallNow()
{
    if (auto clock = Replacement())
        return clock->Wall();
    return std::chrono::system_clock::now();
}

void UseClock(std::shared_ptr<const Clock> clock)
{
    {
        ClockInUse& inUse = InUse();
        std::lock_guard lock(inUse.mutex);
        replaced.store(clock != nullptr, std::memory_order_release);
        inUse.clock = std::move(clock);
    }
    NotifyClockChanged();
}

void ResetClock()
{
    UseClock(nullptr);
}

std::chrono::steady_clock::time_point RealDeadline(MonotonicTime due)
{
    auto clock = Replacement();
    if (!clock || due == MonotonicTime::max())
        return due;
    const auto now = std::chrono::steady_clock::now();
    const auto left = due - clock->Monotonic();
    if (left <= MonotonicTime::duration::zero())
        return now;
    if (left >= MonotonicTime::max() - now)
        return MonotonicTime::max();
    return now + left;
}

void NotifyClockChanged()
{
    ClockWatches& watches = *AllWatches();
    std::lock_guard lock(watches.mutex);
    for (const auto& [id, changed] : watches.changed)
        changed();
}

ClockWatch::ClockWatch(std::function<void()> changed) : watches_(AllWatches())
{
    std::lock_guard lock(watches_->mutex);
    id_ = watches_->nextId++;
    watches_->changed.emplace(id_, std::move(changed));
}

ClockWatch::~ClockWatch()
{
    std::lock_guard lock(watches_->mutex);
    watches_->changed.erase(id_);
}

} // namespace ce
