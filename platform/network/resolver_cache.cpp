#include "network/resolver_cache.h"

#include <time.h>

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "network/hosts_file.h"

namespace ce::net {

namespace {

struct Entry {
    std::uint32_t address = 0;
    bool pending = true;   // queued or being resolved
    bool answered = false; // status and name hold an answer, fresh or stale
    LookupStatus status = LookupStatus::tryAgain;
    std::string name;
    CacheClock::time_point expires{};
};

using Recency = std::list<Entry>; // most recently used first

} // namespace

// Everything the workers touch. They hold it too, so that a worker still
// waiting on the name service when the cache goes away finds it intact.
struct ResolverCache::State : std::enable_shared_from_this<ResolverCache::State> {
    std::mutex mutex;
    std::condition_variable work;     // the queue gained an address, or stop
    std::condition_variable answered; // an entry stopped pending, or went away
    std::condition_variable idle;     // a worker finished its lookup

    ResolveFunction resolve;
    ClockFunction clock;
    ResolverCacheLimits limits;
    HostsFile hosts;
    std::uint64_t generation = 0;

    Recency recency;
    std::unordered_map<std::uint32_t, Recency::iterator> index;
    std::deque<std::uint32_t> queue;
    // Set when a wait ran out; no caller waits again until the queue drains.
    bool serviceSlow = false;

    std::vector<std::thread> workers;
    unsigned busy = 0;
    bool stopping = false;

    State(ResolveFunction resolveFunction, ClockFunction clockFunction, ResolverCacheLimits cacheLimits)
        : resolve(std::move(resolveFunction)), clock(std::move(clockFunction)), limits(std::move(cacheLimits)),
          hosts(limits.hostsPath, limits.hostsCheckInterval)
    {
        index.reserve(limits.capacity < 4096 ? limits.capacity : 4096);
    }

    CacheClock::time_point Now() const { return clock ? clock() : CoarseNow(); }

    // The steady clock to a few milliseconds, which is all the lifetimes
    // and the hosts file check need, and cheaper to read once per row.
    static CacheClock::time_point CoarseNow()
    {
        timespec now{};
        if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
            return CacheClock::now();
        return CacheClock::time_point(std::chrono::duration_cast<CacheClock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
    }

    CacheClock::duration LifetimeFor(LookupStatus status) const
    {
        return status == LookupStatus::found ? limits.answerLifetime : limits.failureLifetime;
    }

    void ClearLocked()
    {
        ++generation;
        recency.clear();
        index.clear();
        queue.clear();
        serviceSlow = false;
        answered.notify_all();
    }

    // A new pending entry at the front, making room at the back first.
    Recency::iterator AddPending(std::uint32_t address)
    {
        const std::size_t capacity = limits.capacity > 0 ? limits.capacity : 1;
        while (recency.size() >= capacity) {
            index.erase(recency.back().address);
            recency.pop_back();
        }
        Entry entry;
        entry.address = address;
        recency.push_front(std::move(entry));
        index.emplace(address, recency.begin());
        return recency.begin();
    }

    void Enqueue(std::uint32_t address)
    {
        queue.push_back(address);
        if (workers.size() < limits.threads && workers.size() < queue.size() + busy) {
            workers.emplace_back([self = shared_from_this()] { RunWorker(self); });
        }
        work.notify_one();
    }

    static void RunWorker(const std::shared_ptr<State>& state);
};

void ResolverCache::State::RunWorker(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->work.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->stopping)
            return;
        const std::uint32_t address = state->queue.front();
        state->queue.pop_front();
        const auto queued = state->index.find(address);
        if (queued == state->index.end() || !queued->second->pending)
            continue;
        const ResolveFunction resolve = state->resolve;
        const std::uint64_t generation = state->generation;
        ++state->busy;
        lock.unlock();

        // The name service may take seconds; nothing is held meanwhile.
        ReverseLookup answer = resolve ? resolve(address) : ResolveAddress(address);

        lock.lock();
        --state->busy;
        state->idle.notify_all();
        if (state->stopping)
            return;
        const auto entry = state->index.find(address);
        if (generation == state->generation && entry != state->index.end() && entry->second->pending) {
            Entry& stored = *entry->second;
            stored.pending = false;
            stored.answered = true;
            stored.status = answer.status;
            stored.name = std::move(answer.name);
            stored.expires = state->Now() + state->LifetimeFor(answer.status);
        }
        if (state->queue.empty() && state->busy == 0)
            state->serviceSlow = false;
        state->answered.notify_all();
    }
}

ResolverCache::ResolverCache(ResolveFunction resolve, ClockFunction clock, ResolverCacheLimits limits)
    : state_(std::make_shared<State>(std::move(resolve), std::move(clock), std::move(limits)))
{}

ResolverCache::~ResolverCache()
{
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->queue.clear();
    state_->work.notify_all();
    // A worker stuck on an unreachable name server is left to finish on its
    // own; it holds the state, and exit does not wait for it.
    state_->idle.wait_for(lock, std::chrono::milliseconds(200), [&] { return state_->busy == 0; });
    const bool allIdle = state_->busy == 0;
    std::vector<std::thread> workers = std::move(state_->workers);
    lock.unlock();
    for (std::thread& worker : workers) {
        if (allIdle)
            worker.join();
        else
            worker.detach();
    }
}

LookupStatus ResolverCache::Lookup(std::uint32_t networkOrderAddress, std::string& name)
{
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    const auto now = state.Now();
    state.hosts.Check(now);
    if (const std::string* fromHosts = state.hosts.Find(networkOrderAddress)) {
        name.assign(*fromHosts);
        return LookupStatus::found;
    }

    auto found = state.index.find(networkOrderAddress);
    Recency::iterator entry;
    if (found == state.index.end()) {
        entry = state.AddPending(networkOrderAddress);
        state.Enqueue(networkOrderAddress);
    } else {
        entry = found->second;
        state.recency.splice(state.recency.begin(), state.recency, entry);
        if (!entry->pending && now >= entry->expires) {
            // Expired: asked again, and the old answer stands until then.
            entry->pending = true;
            state.Enqueue(networkOrderAddress);
        }
    }

    if (entry->pending && !state.serviceSlow && state.limits.waitBound.count() > 0) {
        const std::uint64_t generation = state.generation;
        const auto stillPending = [&] {
            if (state.generation != generation)
                return false;
            const auto current = state.index.find(networkOrderAddress);
            return current != state.index.end() && current->second->pending;
        };
        if (!state.answered.wait_for(lock, state.limits.waitBound, [&] { return !stillPending(); }))
            state.serviceSlow = true;
        if (state.generation != generation)
            return LookupStatus::tryAgain;
        found = state.index.find(networkOrderAddress);
        if (found == state.index.end())
            return LookupStatus::tryAgain;
        entry = found->second;
    }

    if (!entry->answered)
        return LookupStatus::tryAgain;
    if (entry->status == LookupStatus::found)
        name.assign(entry->name);
    return entry->status;
}

void ResolverCache::SetResolver(ResolveFunction resolve)
{
    std::lock_guard lock(state_->mutex);
    state_->resolve = std::move(resolve);
    state_->ClearLocked();
}

void ResolverCache::SetClock(ClockFunction clock)
{
    std::lock_guard lock(state_->mutex);
    state_->clock = std::move(clock);
    state_->ClearLocked();
}

void ResolverCache::SetLimits(ResolverCacheLimits limits)
{
    std::lock_guard lock(state_->mutex);
    state_->hosts = HostsFile(limits.hostsPath, limits.hostsCheckInterval);
    state_->limits = std::move(limits);
    state_->ClearLocked();
}

void ResolverCache::Clear()
{
    std::lock_guard lock(state_->mutex);
    state_->hosts = HostsFile(state_->limits.hostsPath, state_->limits.hostsCheckInterval);
    state_->ClearLocked();
}

std::size_t ResolverCache::Size() const
{
    std::lock_guard lock(state_->mutex);
    return state_->recency.size();
}

} // namespace ce::net
