// A bounded, thread-safe cache of reverse lookups for callers that ask for
// the same addresses many times a second and must never wait long.
//
// The hosts file is read into a table of its own and answers at once; a
// change to the file shows at the next lookup after its check interval.
// Other addresses go to the name service on a small pool of background
// threads: a caller waits for its answer only a short bound, and while the
// lookup runs the address reads as tryAgain. Answers are kept for a bounded
// time and failures for a short one; a full cache drops the entry used least
// recently.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "network/resolver.h"

namespace ce::net {

using CacheClock = std::chrono::steady_clock;
using ResolveFunction = std::function<ReverseLookup(std::uint32_t networkOrderAddress)>;
using ClockFunction = std::function<CacheClock::time_point()>;

struct ResolverCacheLimits {
    CacheClock::duration answerLifetime = std::chrono::minutes(5);
    CacheClock::duration failureLifetime = std::chrono::seconds(15);
    // Room for the largest connection tables, both ends named.
    std::size_t capacity = 256 * 1024;
    // The longest a lookup waits for the name service; none at all while an
    // earlier lookup has already outlasted it and the backlog is not cleared.
    std::chrono::milliseconds waitBound{20};
    unsigned threads = 4;
    // An empty path reads no hosts file.
    std::string hostsPath = "/etc/hosts";
    CacheClock::duration hostsCheckInterval = std::chrono::milliseconds(250);
};

class ResolverCache {
public:
    // An empty resolve uses the system resolver; an empty clock the steady clock.
    explicit ResolverCache(ResolveFunction resolve = {}, ClockFunction clock = {}, ResolverCacheLimits limits = {});
    ~ResolverCache();

    ResolverCache(const ResolverCache&) = delete;
    ResolverCache& operator=(const ResolverCache&) = delete;

    // The status for the address; when found, its name is copied into `name`,
    // reusing that string's storage, so a hit does not allocate. A lookup
    // still running in the background answers tryAgain.
    LookupStatus Lookup(std::uint32_t networkOrderAddress, std::string& name);

    // Each of these empties the cache; a lookup running meanwhile stores nothing.
    void SetResolver(ResolveFunction resolve);
    void SetClock(ClockFunction clock);
    void SetLimits(ResolverCacheLimits limits);
    void Clear();

    // Entries held, lookups in flight included.
    std::size_t Size() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace ce::net
