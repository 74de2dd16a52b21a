/*
 * Tests a cache of reverse lookups: how long answers and failures last, what goes when it is full,
 * and what happens when lookups and clears overlap. Most tests drive it with a fake resolver that
 * counts questions and a clock that moves only when the test moves it. A count that stays put
 * shows that the cache answered, and one that rises shows that it had to ask again. The last test
 * shares one cache between four threads.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "network/resolver_cache.h"

namespace {

using namespace std::chrono_literals;
using ce::net::CacheClock;
using ce::net::LookupStatus;
using ce::net::ResolverCache;
using ce::net::ReverseLookup;

// A resolver that answers from a table and counts the questions per address.
class FakeResolver {
public:
    std::map<std::uint32_t, ReverseLookup> answers;
    std::map<std::uint32_t, int> calls;

    // Counts the question before looking for an answer, so failures are counted as well. An
    // address missing from the table is reported as notFound.
    ReverseLookup operator()(std::uint32_t address)
    {
        ++calls[address];
        const auto found = answers.find(address);
        return found != answers.end() ? found->second : ReverseLookup{LookupStatus::notFound, {}};
    }
};

class ResolverCacheTest : public ::testing::Test {
protected:
    FakeResolver resolver;
    // The cache reads this through a callback, so adding to it ages all the entries at once
    // without waiting.
    CacheClock::time_point now{};

    ResolverCache Make(std::size_t capacity = 64)
    {
        ce::net::ResolverCacheLimits limits;
        limits.capacity = capacity;
        // Both callbacks reach into the fixture when they are called, so a test may change the
        // answers or the time after the cache is made, but the cache must not outlive the fixture.
        return ResolverCache([this](std::uint32_t a) { return resolver(a); }, [this] { return now; }, limits);
    }

    // For tests that care only about the status or about the question being asked; the name is
    // dropped.
    LookupStatus Ask(ResolverCache& cache, std::uint32_t address)
    {
        std::string name;
        return cache.Lookup(address, name);
    }
};

struct LifetimeCase {
    LookupStatus status;
    CacheClock::duration lifetime;
};

TEST_F(ResolverCacheTest, KeepsAnswersThirtySecondsAndFailuresFive)
{
    const LifetimeCase cases[] = {
        {LookupStatus::found, 30s},
        {LookupStatus::notFound, 5s},
        {LookupStatus::tryAgain, 5s},
        {LookupStatus::noRecovery, 5s},
        {LookupStatus::noData, 5s},
    };
    for (const LifetimeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        ResolverCache cache = Make();
        // Sets the counts back to zero for each case; the cache is new too, while the clock simply
        // runs on.
        resolver = {};
        resolver.answers[7] = {c.status, c.status == LookupStatus::found ? "seven.example" : ""};
        const auto start = now;

        // Asks at the first and the last fresh instant. An answer stored at 0 still holds at 30 s
        // less 1 ns and is asked for anew at exactly 30 s.
        for (auto at : {start, start + c.lifetime - 1ns}) {
            now = at;
            // A failed lookup must leave the caller's string as it was, which the preset value
            // shows.
            std::string name = "previous";
            EXPECT_EQ(cache.Lookup(7, name), c.status);
            EXPECT_EQ(name, c.status == LookupStatus::found ? "seven.example" : "previous");
            EXPECT_EQ(resolver.calls[7], 1);
        }
        now = start + c.lifetime;
        EXPECT_EQ(Ask(cache, 7), c.status);
        EXPECT_EQ(resolver.calls[7], 2);
    }
}

TEST_F(ResolverCacheTest, WhenFullDropsExpiredEntriesBeforeTheOldest)
{
    ResolverCache cache = Make(2);
    resolver.answers[1] = {LookupStatus::found, "one"};
    Ask(cache, 1); // an answer, stored first
    now += 1s;
    Ask(cache, 2); // a failure, stored later
    now += 6s;     // the failure has expired, the answer has not
    // At 7 s the failure is 6 s old and past its 5 s, while the answer is 7 s old and good for 30
    // s. The failure makes room although it was stored later.
    Ask(cache, 3);

    Ask(cache, 1);
    EXPECT_EQ(resolver.calls[1], 1);
    EXPECT_EQ(cache.Size(), 2u);
}

TEST_F(ResolverCacheTest, WhenFullOfFreshEntriesDropsTheOldest)
{
    // Answers and failures, stored a second apart; all still fresh at the end.
    const std::vector<std::vector<LookupStatus>> orders = {
        {LookupStatus::found, LookupStatus::found, LookupStatus::found},
        {LookupStatus::notFound, LookupStatus::found, LookupStatus::found},
        {LookupStatus::found, LookupStatus::tryAgain, LookupStatus::found},
        {LookupStatus::found, LookupStatus::notFound, LookupStatus::noData},
    };
    for (const auto& order : orders) {
        ResolverCache cache = Make(2);
        resolver = {};
        for (std::uint32_t address = 1; address <= order.size(); ++address) {
            // Each third entry finds the cache full, with the first entry 2 s old and so fresh
            // even if it is a failure.
            resolver.answers[address] = {order[address - 1], "host"};
            Ask(cache, address);
            now += 1s;
        }
        // Address 1 comes last because asking for it stores it again and pushes out another entry.
        // Asked first, it would drop 2 and spoil that count.
        Ask(cache, 3);
        Ask(cache, 2);
        Ask(cache, 1);
        EXPECT_EQ(resolver.calls, (std::map<std::uint32_t, int>{{1, 2}, {2, 1}, {3, 1}}));
        EXPECT_EQ(cache.Size(), 2u);
    }
}

TEST_F(ResolverCacheTest, ARefreshedEntryCountsAsNew)
{
    ResolverCache cache = Make(2);
    resolver.answers[1] = {LookupStatus::found, "one"};
    resolver.answers[2] = {LookupStatus::found, "two"};
    Ask(cache, 1);
    now += 1s;
    Ask(cache, 2);
    now += 30s; // 1 has expired, 2 has not
    Ask(cache, 1);
    now += 1s;
    Ask(cache, 3); // full: 2 is now the oldest

    Ask(cache, 1);
    // The two questions are the first lookup and the refresh; the last lookup was answered from
    // the cache.
    EXPECT_EQ(resolver.calls[1], 2);
    Ask(cache, 2);
    EXPECT_EQ(resolver.calls[2], 2);
}

TEST_F(ResolverCacheTest, TwoMissesOfOneAddressLeaveOneEntry)
{
    ResolverCache cache = Make();
    // Lets the resolver call back into the cache only once; without it the lookups would nest
    // without end.
    bool nested = false;
    // The resolver runs unlocked, so another lookup of the address can finish
    // first; here the resolver makes that lookup itself.
    cache.SetResolver([&](std::uint32_t address) {
        if (!nested) {
            nested = true;
            Ask(cache, address);
        }
        return ReverseLookup{LookupStatus::found, "twice"};
    });
    // The inner lookup stores address 5 first, then the outer one comes back with its own answer
    // for the same address and must not add a second entry.
    EXPECT_EQ(Ask(cache, 5), LookupStatus::found);
    EXPECT_EQ(cache.Size(), 1u);
    now += 31s;
    Ask(cache, 6); // sweeps the expired entry
    EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(ResolverCacheTest, ClearingForgetsEverythingAndAnswersInFlight)
{
    ResolverCache cache = Make();
    Ask(cache, 1);
    cache.Clear();
    // The clock has not moved, so only the clear can explain a second question.
    Ask(cache, 1);
    EXPECT_EQ(resolver.calls[1], 2);

    // A clear that lands while the resolver works keeps its answer out.
    cache.SetResolver([&](std::uint32_t) {
        cache.Clear();
        return ReverseLookup{LookupStatus::found, "late"};
    });
    std::string name;
    // The caller still receives the answer; it just is not kept.
    EXPECT_EQ(cache.Lookup(9, name), LookupStatus::found);
    EXPECT_EQ(name, "late");
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(ResolverCacheTest, ThreadsShareOneCacheWithoutMixingNames)
{
    // The limits are 30 s for answers, 5 s for failures and room for 128 entries.
    ResolverCache cache(
        [](std::uint32_t address) { return ReverseLookup{LookupStatus::found, "host-" + std::to_string(address)}; },
        {}, {30s, 5s, 128});
    std::vector<std::thread> threads;
    // One counter for each thread, read only after the joins, so the counting needs no lock.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::string name;
            for (std::uint32_t i = 0; i < 20000; ++i) {
                // 7 and 300 share no factor, so each thread goes through all 300 addresses, offset
                // by its number. That is more than the 128 entries allowed, so entries keep being
                // replaced while others are read.
                const std::uint32_t address = (i * 7 + static_cast<std::uint32_t>(t)) % 300;
                if (cache.Lookup(address, name) != LookupStatus::found || name != "host-" + std::to_string(address))
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    EXPECT_LE(cache.Size(), 128u);
}

} // namespace
