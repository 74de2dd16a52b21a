// A bounded, thread-safe cache of reverse lookups: answers are kept for a short
// time and failures for a shorter one, so that a caller asking for the same
// addresses many times a second neither re-reads the hosts file every time nor
// waits on an unreachable name server every time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "network/resolver.h"

namespace ce::net {

using CacheClock = std::chrono::steady_clock;
using ResolveFunction = std::function<ReverseLookup(std::uint32_t networkOrderAddress)>;
using ClockFunction = std::function<CacheClock::time_point()>;

struct ResolverCacheLimits {
    CacheClock::duration answerLifetime = std::chrono::seconds(30);
    CacheClock::duration failureLifetime = std::chrono::seconds(5);
    std::size_t capacity = 64 * 1024;
};

class ResolverCache {
public:
    // An empty resolve uses the system resolver; an empty clock the steady clock.
    explicit ResolverCache(ResolveFunction resolve = {}, ClockFunction clock = {}, ResolverCacheLimits limits = {});

    ResolverCache(const ResolverCache&) = delete;
    ResolverCache& operator=(const ResolverCache&) = delete;

    // The status for the address; when found, its name is copied into `name`,
    // reusing that string's storage, so a hit does not allocate.
    LookupStatus Lookup(std::uint32_t networkOrderAddress, std::string& name);

    // Each of these empties the cache; a lookup running meanwhile stores nothing.
    void SetResolver(ResolveFunction resolve);
    void SetClock(ClockFunction clock);
    void Clear();

    std::size_t Size() const;

private:
    // Each list holds keys in the order stored; with one lifetime per list that
    // is also the order of expiry, so expired and oldest entries sit at the fronts.
    using Order = std::list<std::uint32_t>;

    struct Entry {
        LookupStatus status;
        std::string name;
        CacheClock::time_point storedAt;
        Order::iterator position;
    };

    CacheClock::time_point Now() const;
    Order& OrderFor(LookupStatus status);
    CacheClock::duration LifetimeFor(LookupStatus status) const;
    bool Fresh(const Entry& entry, CacheClock::time_point now) const;
    void Store(std::uint32_t address, ReverseLookup&& answer, CacheClock::time_point now);
    void Erase(std::unordered_map<std::uint32_t, Entry>::iterator entry);
    void DropExpired(Order& order, CacheClock::time_point now);
    void DropOldest();
    void ClearLocked();

    const ResolverCacheLimits limits_;
    mutable std::mutex mutex_;
    ResolveFunction resolve_;
    ClockFunction clock_;
    std::uint64_t generation_ = 0;
    std::unordered_map<std::uint32_t, Entry> entries_;
    Order answers_;
    Order failures_;
};

} // namespace ce::net
