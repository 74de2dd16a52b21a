#include "base/clock.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace ce {

namespace {

// The clock a test put in place; none while the machine's clocks answer,
// which is read without the lock.
struct ClockInUse {
    std::mutex mutex;
    std::shared_ptr<const Clock> clock;
    std::atomic<bool> replaced{false};
};

ClockInUse& InUse()
{
    static ClockInUse inUse;
    return inUse;
}

std::shared_ptr<const Clock> Replacement()
{
    ClockInUse& inUse = InUse();
    if (!inUse.replaced.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lock(inUse.mutex);
    return inUse.clock;
}

struct Watches {
    std::mutex mutex;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> changed;
};

Watches& AllWatches()
{
    static Watches watches;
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
        inUse.replaced.store(clock != nullptr, std::memory_order_release);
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
    Watches& watches = AllWatches();
    std::lock_guard lock(watches.mutex);
    for (const auto& [id, changed] : watches.changed)
        changed();
}

ClockWatch::ClockWatch(std::function<void()> changed)
{
    Watches& watches = AllWatches();
    std::lock_guard lock(watches.mutex);
    id_ = watches.nextId++;
    watches.changed.emplace(id_, std::move(changed));
}

ClockWatch::~ClockWatch()
{
    Watches& watches = AllWatches();
    std::lock_guard lock(watches.mutex);
    watches.changed.erase(id_);
}

} // namespace ce
