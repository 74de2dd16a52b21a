#include "network/resolver_cache.h"

#include <utility>

namespace ce::net {

ResolverCache::ResolverCache(ResolveFunction resolve, ClockFunction clock, ResolverCacheLimits limits)
    : limits_(limits), resolve_(std::move(resolve)), clock_(std::move(clock))
{
    entries_.reserve(limits_.capacity < 4096 ? limits_.capacity : 4096);
}

LookupStatus ResolverCache::Lookup(std::uint32_t networkOrderAddress, std::string& name)
{
    ResolveFunction resolve;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(networkOrderAddress);
        if (found != entries_.end() && Fresh(found->second, Now())) {
            if (found->second.status == LookupStatus::found)
                name.assign(found->second.name);
            return found->second.status;
        }
        resolve = resolve_;
        generation = generation_;
    }

    // The resolver may wait on the network; other threads keep using the cache.
    ReverseLookup answer = resolve ? resolve(networkOrderAddress) : ResolveAddress(networkOrderAddress);
    const LookupStatus status = answer.status;
    if (status == LookupStatus::found)
        name.assign(answer.name);
    {
        std::lock_guard lock(mutex_);
        if (generation == generation_ && limits_.capacity > 0)
            Store(networkOrderAddress, std::move(answer), Now());
    }
    return status;
}

void ResolverCache::SetResolver(ResolveFunction resolve)
{
    std::lock_guard lock(mutex_);
    resolve_ = std::move(resolve);
    ClearLocked();
}

void ResolverCache::SetClock(ClockFunction clock)
{
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
    ClearLocked();
}

void ResolverCache::Clear()
{
    std::lock_guard lock(mutex_);
    ClearLocked();
}

std::size_t ResolverCache::Size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

CacheClock::time_point ResolverCache::Now() const
{
    return clock_ ? clock_() : CacheClock::now();
}

ResolverCache::Order& ResolverCache::OrderFor(LookupStatus status)
{
    return status == LookupStatus::found ? answers_ : failures_;
}

CacheClock::duration ResolverCache::LifetimeFor(LookupStatus status) const
{
    return status == LookupStatus::found ? limits_.answerLifetime : limits_.failureLifetime;
}

bool ResolverCache::Fresh(const Entry& entry, CacheClock::time_point now) const
{
    return now - entry.storedAt < LifetimeFor(entry.status);
}

void ResolverCache::Store(std::uint32_t address, ReverseLookup&& answer, CacheClock::time_point now)
{
    DropExpired(answers_, now);
    DropExpired(failures_, now);
    if (const auto old = entries_.find(address); old != entries_.end())
        Erase(old);
    else if (entries_.size() >= limits_.capacity)
        DropOldest();

    Order& order = OrderFor(answer.status);
    order.push_back(address);
    entries_.insert_or_assign(address, Entry{answer.status, std::move(answer.name), now, std::prev(order.end())});
}

void ResolverCache::Erase(std::unordered_map<std::uint32_t, Entry>::iterator entry)
{
    OrderFor(entry->second.status).erase(entry->second.position);
    entries_.erase(entry);
}

void ResolverCache::DropExpired(Order& order, CacheClock::time_point now)
{
    while (!order.empty()) {
        const auto entry = entries_.find(order.front());
        if (Fresh(entry->second, now))
            return;
        Erase(entry);
    }
}

void ResolverCache::DropOldest()
{
    Order* oldest = &answers_;
    if (answers_.empty()
        || (!failures_.empty()
            && entries_.find(failures_.front())->second.storedAt
                   < entries_.find(answers_.front())->second.storedAt))
        oldest = &failures_;
    if (!oldest->empty())
        Erase(entries_.find(oldest->front()));
}

void ResolverCache::ClearLocked()
{
    ++generation_;
    entries_.clear();
    answers_.clear();
    failures_.clear();
}

} // namespace ce::net
