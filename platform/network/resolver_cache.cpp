#include "network/resolver_cache.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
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

// A thread's last settled answer, as the locked path gave it. While what it
// rests on has not changed since (its change count is the same) and the
// answer's time has not run out, the locked path would give the same answer
// again and change nothing, so the address is answered from here without the
// lock. It is kept only for an address asked twice in a row, so that a pass
// over distinct addresses pays no copy of a name. Plain data, so that the
// thread's copy needs no set-up check; a longer name is not kept.
constexpr std::size_t kKeptNameBytes = 256;

struct LastAnswer {
    std::uint64_t cache = 0; // the cache's id; ids are never reused
    std::uint64_t changes = 0;
    std::uint32_t address = 0;
    bool held = false;
    LookupStatus status = LookupStatus::tryAgain;
    CacheClock::time_point validUntil{};
    std::size_t nameLength = 0;
    char name[kKeptNameBytes] = {};
};

// One from the hosts file, which rests on the file alone, and one from the
// cache's entries, which rests on the whole cache and its recency order: a
// table that mixes named and looked-up addresses keeps both.
struct LastAnswers {
    LastAnswer hosts;
    LastAnswer cached;
};

constinit thread_local LastAnswers lastAnswers;

std::atomic<std::uint64_t> nextCacheId{1};

} // namespace

// Everything the workers touch. They hold it too, so that a worker still
// waiting on the name service when the cache goes away finds it intact.
struct ResolverCache::State : std::enable_shared_from_this<ResolverCache::State> {
    std::mutex mutex;
    std::condition_variable work;     // the queue gained an address, or stop
    std::condition_variable answered; // an entry stopped pending, or went away
    std::condition_variable idle;     // a worker finished its lookup

    ResolveFunction resolve;
    // Every clock set so far, kept so that a lookup outside the lock may
    // still call the one it read; null is the coarse steady clock.
    std::deque<ClockFunction> clocks;
    std::atomic<const ClockFunction*> clock{nullptr};
    ResolverCacheLimits limits;
    HostsFile hosts;
    std::uint64_t generation = 0;

    const std::uint64_t id = nextCacheId.fetch_add(1, std::memory_order_relaxed);
    // Count every change an answer or the recency order could see, and
    // every change of the hosts file's names; written under the lock, read
    // without it.
    std::atomic<std::uint64_t> changes{0};
    std::atomic<std::uint64_t> hostsChanges{0};

    Recency recency;
    std::unordered_map<std::uint32_t, Recency::iterator> index;
    std::deque<std::uint32_t> queue;
    // Set when a wait ran out; no caller waits again until the queue drains.
    bool serviceSlow = false;

    std::vector<std::thread> workers;
    unsigned busy = 0;
    bool stopping = false;

    State(ResolveFunction resolveFunction, ClockFunction clockFunction, ResolverCacheLimits cacheLimits)
        : resolve(std::move(resolveFunction)), limits(std::move(cacheLimits)),
          hosts(limits.hostsPath, limits.hostsCheckInterval)
    {
        UseClock(std::move(clockFunction));
        index.reserve(limits.capacity < 4096 ? limits.capacity : 4096);
    }

    CacheClock::time_point Now() const
    {
        const ClockFunction* now = clock.load(std::memory_order_acquire);
        return now != nullptr ? (*now)() : CoarseNow();
    }

    // Under the lock.
    void UseClock(ClockFunction clockFunction)
    {
        if (!clockFunction) {
            clock.store(nullptr, std::memory_order_release);
            return;
        }
        clocks.push_back(std::move(clockFunction));
        clock.store(&clocks.back(), std::memory_order_release);
    }

    // Under the lock, after any change a lookup could see.
    static void Count(std::atomic<std::uint64_t>& count)
    {
        count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    void Changed() { Count(changes); }
    void HostsChanged()
    {
        Count(hostsChanges);
        Count(changes);
    }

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
        HostsChanged();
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
        Changed();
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

    // Under the lock: the settled answer just given, what it rests on, and
    // until when it stands.
    void Remember(LastAnswer& last, const std::atomic<std::uint64_t>& restsOn, std::uint32_t address,
                  LookupStatus status, const std::string& name, CacheClock::time_point validUntil) const
    {
        last.cache = id;
        last.address = address;
        last.held = status != LookupStatus::found || name.size() <= kKeptNameBytes;
        if (!last.held)
            return;
        last.changes = restsOn.load(std::memory_order_relaxed);
        last.status = status;
        last.validUntil = validUntil;
        last.nameLength = status == LookupStatus::found ? name.size() : 0;
        std::memcpy(last.name, name.data(), last.nameLength);
    }

    // The slot's answer for the address, if it still stands.
    bool Stands(const LastAnswer& last, const std::atomic<std::uint64_t>& restsOn, std::uint32_t address) const
    {
        return last.held && last.address == address && last.cache == id &&
               last.changes == restsOn.load(std::memory_order_acquire);
    }

    static void RunWorker(const std::shared_ptr<State>& state);
    static LookupStatus LookupLocked(State& state, std::uint32_t networkOrderAddress, std::string& name,
                                     LastAnswers& last);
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
            state->Changed();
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

// Everything but a last answer that stands. Out of line, so that the
// lookups a last answer serves set up no frame for it.
LookupStatus ResolverCache::State::LookupLocked(State& state, std::uint32_t networkOrderAddress, std::string& name,
                                                LastAnswers& last)
{
    std::unique_lock lock(state.mutex);
    const auto now = state.Now();
    if (state.hosts.Check(now))
        state.HostsChanged();
    if (const std::string* fromHosts = state.hosts.Find(networkOrderAddress)) {
        name.assign(*fromHosts);
        // The second time in a row; the first only marks the address.
        if (last.hosts.cache == state.id && last.hosts.address == networkOrderAddress) {
            state.Remember(last.hosts, state.hostsChanges, networkOrderAddress, LookupStatus::found, name,
                           state.hosts.NextCheck());
        } else {
            last.hosts.cache = state.id;
            last.hosts.address = networkOrderAddress;
            last.hosts.held = false;
        }
        return LookupStatus::found;
    }

    auto found = state.index.find(networkOrderAddress);
    Recency::iterator entry;
    // First already: the address was the cache's last, so it is asked in a row.
    bool askedInARow = false;
    if (found == state.index.end()) {
        entry = state.AddPending(networkOrderAddress);
        state.Enqueue(networkOrderAddress);
    } else {
        entry = found->second;
        askedInARow = entry == state.recency.begin();
        if (!askedInARow) {
            state.recency.splice(state.recency.begin(), state.recency, entry);
            state.Changed();
        }
        if (!entry->pending && now >= entry->expires) {
            // Expired: asked again, and the old answer stands until then.
            entry->pending = true;
            state.Changed();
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
    // Only an entry already first in the recency order: a lookup from the
    // last answer moves nothing.
    if (askedInARow && !entry->pending && entry == state.recency.begin())
        state.Remember(last.cached, state.changes, networkOrderAddress, entry->status, entry->name,
                       std::min(entry->expires, state.hosts.NextCheck()));
    return entry->status;
}

LookupStatus ResolverCache::Lookup(std::uint32_t networkOrderAddress, std::string& name)
{
    State& state = *state_;
    LastAnswers& last = lastAnswers;
    const bool fromHostsSlot = state.Stands(last.hosts, state.hostsChanges, networkOrderAddress);
    if (fromHostsSlot || state.Stands(last.cached, state.changes, networkOrderAddress)) {
        const LastAnswer& slot = fromHostsSlot ? last.hosts : last.cached;
        if (state.Now() < slot.validUntil) {
            if (slot.status == LookupStatus::found)
                name.assign(slot.name, slot.nameLength);
            return slot.status;
        }
    }
    return State::LookupLocked(state, networkOrderAddress, name, last);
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
    state_->UseClock(std::move(clock));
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
