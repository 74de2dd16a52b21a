#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/hosts_file.h"
#include "network/resolver_cache.h"

namespace {

using namespace std::chrono_literals;
using ce::net::CacheClock;
using ce::net::LookupStatus;
using ce::net::ResolverCache;
using ce::net::ReverseLookup;

// A resolver that answers from a table and counts the questions per address.
// It runs on the cache's worker threads, so it locks.
class FakeResolver {
public:
    void Answer(std::uint32_t address, ReverseLookup answer)
    {
        std::lock_guard lock(mutex_);
        answers_[address] = std::move(answer);
    }

    // An address never asked about gives 0, since the map's index operator adds a zero entry for
    // it.
    int Calls(std::uint32_t address)
    {
        std::lock_guard lock(mutex_);
        return calls_[address];
    }

    ReverseLookup operator()(std::uint32_t address)
    {
        std::lock_guard lock(mutex_);
        // Counted before the table is searched, so a question without a prepared answer counts too
        // and gets notFound.
        ++calls_[address];
        const auto found = answers_.find(address);
        return found != answers_.end() ? found->second : ReverseLookup{LookupStatus::notFound, {}};
    }

private:
    std::mutex mutex_;
    std::map<std::uint32_t, ReverseLookup> answers_;
    std::map<std::uint32_t, int> calls_;
};

// A resolver that holds every question until released, or ten seconds pass.
class HeldResolver {
public:
    ReverseLookup operator()(std::uint32_t address)
    {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        // The wait gives up the mutex, so other questions can enter and Release can take the lock.
        // The predicate is tested first: once released_ is set, later questions pass straight
        // through.
        changed_.wait_for(lock, 10s, [&] { return released_; });
        return {LookupStatus::found, "late-" + std::to_string(address)};
    }

    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    bool released_ = false;
};

// No hosts file, and a generous wait so that a quick fake answers within it.
ce::net::ResolverCacheLimits TestLimits(std::size_t capacity = 64)
{
    ce::net::ResolverCacheLimits limits;
    limits.capacity = capacity;
    limits.hostsPath.clear();
    limits.waitBound = 5000ms;
    return limits;
}

class ResolverCacheTest : public ::testing::Test {
protected:
    FakeResolver resolver;
    // Atomic because the cache may read the clock on one thread while the test sets it on another.
    std::atomic<CacheClock::time_point> now{CacheClock::time_point{}};

    std::unique_ptr<ResolverCache> Make(ce::net::ResolverCacheLimits limits = TestLimits())
    {
        return std::make_unique<ResolverCache>([this](std::uint32_t a) { return resolver(a); },
                                               [this] { return now.load(); }, limits);
    }

    // The load and the store are two steps, so only one thread may move the clock.
    void Advance(CacheClock::duration by) { now = now.load() + by; }

    static LookupStatus Ask(ResolverCache& cache, std::uint32_t address)
    {
        std::string name;
        return cache.Lookup(address, name);
    }
};

struct LifetimeCase {
    LookupStatus status;
    CacheClock::duration lifetime;
};

TEST_F(ResolverCacheTest, KeepsAnswersFiveMinutesAndFailuresFifteenSeconds)
{
    const LifetimeCase cases[] = {
        {LookupStatus::found, 5min},     {LookupStatus::notFound, 15s}, {LookupStatus::tryAgain, 15s},
        {LookupStatus::noRecovery, 15s}, {LookupStatus::noData, 15s},
    };
    for (const LifetimeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // An address of its own for each status, because the cases share one resolver and its
        // table of answers.
        const std::uint32_t address = 100 + static_cast<std::uint32_t>(c.status);
        auto cache = Make();
        resolver.Answer(address, {c.status, c.status == LookupStatus::found ? "seven.example" : ""});
        const int before = resolver.Calls(address);
        const auto start = now.load();

        // The first lookup asks the resolver. The second, one nanosecond before the lifetime ends,
        // must be served from the cache, so the count stays at before + 1.
        for (auto at : {start, start + c.lifetime - 1ns}) {
            now = at;
            // A failed lookup must leave the caller's string alone, so the name starts with a text
            // that would show any change.
            std::string name = "previous";
            EXPECT_EQ(cache->Lookup(address, name), c.status);
            EXPECT_EQ(name, c.status == LookupStatus::found ? "seven.example" : "previous");
            EXPECT_EQ(resolver.Calls(address), before + 1);
        }
        // Changed only after both lookups. At exactly start + lifetime the old entry no longer
        // counts as fresh, and the new name proves that the resolver was asked again.
        resolver.Answer(address, {LookupStatus::found, "renewed.example"});
        now = start + c.lifetime;
        std::string name;
        EXPECT_EQ(cache->Lookup(address, name), LookupStatus::found);
        EXPECT_EQ(name, "renewed.example");
        EXPECT_EQ(resolver.Calls(address), before + 2);
    }
}

TEST_F(ResolverCacheTest, WhenFullDropsTheEntryUsedLeastRecently)
{
    auto cache = Make(TestLimits(2));
    resolver.Answer(1, {LookupStatus::found, "one"});
    resolver.Answer(2, {LookupStatus::found, "two"});
    resolver.Answer(3, {LookupStatus::found, "three"});
    Ask(*cache, 1);
    Ask(*cache, 2);
    Ask(*cache, 1); // 1 was stored first but used last: 2 goes
    Ask(*cache, 3);
    EXPECT_EQ(cache->Size(), 2u);

    // These two come before the question about 2: asking for 2 stores it again and pushes out
    // another entry, which would spoil the counts for 1 and 3.
    Ask(*cache, 1);
    Ask(*cache, 3);
    EXPECT_EQ(resolver.Calls(1), 1);
    EXPECT_EQ(resolver.Calls(3), 1);
    Ask(*cache, 2);
    EXPECT_EQ(resolver.Calls(2), 2);
}

// An address asked again and again in a row is answered without the lock;
// each change of the cache between two asks must still show at the next.
TEST_F(ResolverCacheTest, RepeatedAsksKeepTheRecencyOrderAndSeeEveryChange)
{
    auto cache = Make(TestLimits(2));
    resolver.Answer(1, {LookupStatus::found, "one"});
    resolver.Answer(2, {LookupStatus::found, "two"});
    resolver.Answer(3, {LookupStatus::found, "three"});
    const auto askThrice = [&](std::uint32_t address) {
        for (int i = 0; i < 3; ++i)
            Ask(*cache, address);
    };
    Ask(*cache, 1);
    Ask(*cache, 2);
    askThrice(1);
    // Another thread moves 2 ahead of 1 while this one holds 1's answer.
    std::thread([&] { Ask(*cache, 2); }).join();
    askThrice(1); // used last again, though its answer is this thread's own copy
    Ask(*cache, 3);
    askThrice(1);
    EXPECT_EQ(resolver.Calls(1), 1);
    Ask(*cache, 2);
    EXPECT_EQ(resolver.Calls(2), 2);

    std::string name;
    askThrice(1);
    cache->SetResolver([](std::uint32_t) { return ReverseLookup{LookupStatus::found, "uno"}; });
    EXPECT_EQ(cache->Lookup(1, name), LookupStatus::found);
    EXPECT_EQ(name, "uno");

    cache->SetResolver([](std::uint32_t) { return ReverseLookup{LookupStatus::notFound, {}}; });
    askThrice(1);
    cache->Clear();
    cache->SetResolver([](std::uint32_t) { return ReverseLookup{LookupStatus::found, "eins"}; });
    name = "previous";
    EXPECT_EQ(cache->Lookup(1, name), LookupStatus::found);
    EXPECT_EQ(name, "eins");
}

// Two caches asked in turn by one thread never answer with each other's names.
TEST_F(ResolverCacheTest, TwoCachesOnOneThreadKeepTheirOwnAnswers)
{
    auto first = Make();
    ResolverCache second(
        [](std::uint32_t) {
            return ReverseLookup{LookupStatus::found, "second"};
        },
        [this] { return now.load(); }, TestLimits());
    resolver.Answer(1, {LookupStatus::found, "first"});
    std::string name;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first->Lookup(1, name), LookupStatus::found);
        EXPECT_EQ(first->Lookup(1, name), LookupStatus::found);
        EXPECT_EQ(name, "first");
        EXPECT_EQ(second.Lookup(1, name), LookupStatus::found);
        EXPECT_EQ(second.Lookup(1, name), LookupStatus::found);
        EXPECT_EQ(name, "second");
    }
}

// A table larger than the old capacity, asked again in order, must hit on
// the second pass: eviction in insertion order missed on every row.
TEST_F(ResolverCacheTest, SecondPassOverAFullTableAsksNothing)
{
    constexpr std::uint32_t kAddresses = 5000;
    // Room for exactly as many entries as there are addresses. With one fewer, even dropping the
    // least recently used would miss on each row of the second pass, as the next address asked is
    // always the one just dropped.
    auto cache = Make(TestLimits(kAddresses));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t address = 1; address <= kAddresses; ++address)
            Ask(*cache, address);
    }
    EXPECT_EQ(resolver.Calls(1), 1);
    EXPECT_EQ(resolver.Calls(kAddresses), 1);
    EXPECT_EQ(cache->Size(), kAddresses);
}

TEST_F(ResolverCacheTest, SlowNameServiceNeverHoldsTheCallerLongAndTheAnswerShowsLater)
{
    // Declared before the cache, so it is destroyed after it and a worker still inside it does not
    // lose its mutex.
    HeldResolver held;
    auto limits = TestLimits();
    limits.waitBound = 50ms;
    ResolverCache cache([&](std::uint32_t a) { return held(a); }, {}, limits);

    const auto started = std::chrono::steady_clock::now();
    std::string name = "previous";
    EXPECT_EQ(cache.Lookup(7, name), LookupStatus::tryAgain);
    EXPECT_EQ(name, "previous");
    // The wait ran out once: further misses do not wait while it is behind.
    for (std::uint32_t address = 8; address < 40; ++address)
        EXPECT_EQ(Ask(cache, address), LookupStatus::tryAgain);
    EXPECT_EQ(cache.Lookup(7, name), LookupStatus::tryAgain);
    // Well below the ten seconds the resolver holds a question, so a caller made to wait for the
    // resolver itself would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // Frees the questions for 8 to 39 as well as the one for 7, so the workers can catch up before
    // the deadline.
    held.Release();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The answer arrives on a worker thread, so it is polled for. If it never comes, name is still
    // "previous" and the check below fails.
    while (cache.Lookup(7, name) != LookupStatus::found && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(name, "late-7");
}

TEST_F(ResolverCacheTest, ExpiredAnswerStandsWhileItIsAskedAgain)
{
    HeldResolver held;
    auto limits = TestLimits();
    limits.waitBound = 50ms;
    // Off for the first question, which fills the cache, and on for the renewal. Atomic because
    // the resolver reads it on a worker thread.
    std::atomic<bool> holdNext = false;
    ResolverCache cache(
        [&](std::uint32_t a) {
            return holdNext ? held(a) : ReverseLookup{LookupStatus::found, "first"};
        },
        [&] { return now.load(); }, limits);
    std::string name;
    ASSERT_EQ(cache.Lookup(7, name), LookupStatus::found);
    holdNext = true;
    // Exactly the lifetime of a found name, so the entry has just expired. The renewal is held
    // past the 50 ms bound, and the caller gets the old name rather than tryAgain.
    Advance(5min);
    EXPECT_EQ(cache.Lookup(7, name), LookupStatus::found);
    EXPECT_EQ(name, "first");
    // Lets the held renewal finish now instead of after ten seconds.
    held.Release();
}

TEST_F(ResolverCacheTest, ClearingForgetsEverythingAndAnswersInFlight)
{
    auto cache = Make();
    Ask(*cache, 1);
    cache->Clear();
    Ask(*cache, 1);
    EXPECT_EQ(resolver.Calls(1), 2);

    // A clear that lands while the resolver works keeps its answer out.
    std::atomic<bool> cleared = false;
    // Clearing from inside the resolver makes sure the question is in flight at that moment. It
    // also means that the cache must not hold a lock Clear needs while it asks.
    cache->SetResolver([&](std::uint32_t) {
        cache->Clear();
        cleared = true;
        return ReverseLookup{LookupStatus::found, "late"};
    });
    EXPECT_EQ(Ask(*cache, 9), LookupStatus::tryAgain);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!cleared && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // The flag is set before the resolver returns, so a short pause gives the cache time to store
    // the late answer, if it wrongly did so, before the size is checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(cache->Size(), 0u);
}

TEST_F(ResolverCacheTest, ThreadsShareOneCacheWithoutMixingNames)
{
    // 300 addresses compete for 128 places, so entries are dropped and asked again while other
    // threads read.
    ResolverCache cache(
        [](std::uint32_t address) {
            return ReverseLookup{LookupStatus::found, "host-" + std::to_string(address)};
        },
        {}, TestLimits(128));
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::string name;
            for (std::uint32_t i = 0; i < 20000; ++i) {
                // 7 and 300 share no factor, so each thread visits all 300 addresses. The threads
                // overlap at different times: thread 0 reaches address 1 at i = 43 (301 % 300),
                // where thread 1 began.
                const std::uint32_t address = (i * 7 + static_cast<std::uint32_t>(t)) % 300;
                const LookupStatus status = cache.Lookup(address, name);
                // Names are compared only when found, since tryAgain leaves the one from an
                // earlier address in place. tryAgain itself is allowed, as a busy worker may miss
                // the wait bound.
                if (status == LookupStatus::found && name != "host-" + std::to_string(address))
                    ++mismatches[t];
                if (status != LookupStatus::found && status != LookupStatus::tryAgain)
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each thread wrote only its own slot, and the joins above make the counts visible here
    // without a lock.
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    EXPECT_LE(cache.Size(), 128u);
}

// A hosts file of the test's own, rewritten in place as an editor would.
class HostsFileTest : public ResolverCacheTest {
protected:
    std::filesystem::path path;

    void SetUp() override
    {
        // A writable array, because mkstemp replaces the X's in place with the name it chose. The
        // file exists from then on and is only needed by path, so the descriptor is closed.
        char pattern[] = "/tmp/hosts_test.XXXXXX";
        int fd = ::mkstemp(pattern);
        ASSERT_GE(fd, 0);
        ::close(fd);
        path = pattern;
    }
    void TearDown() override { std::filesystem::remove(path); }

    void Write(const std::string& text)
    {
        // The stream closes at the end of the function, so the full text is in the file before the
        // test moves the clock.
        std::ofstream file(path, std::ios::trunc);
        file << text;
    }

    ce::net::ResolverCacheLimits Limits()
    {
        auto limits = TestLimits();
        limits.hostsPath = path.string();
        limits.hostsCheckInterval = 1s;
        return limits;
    }
};

// The bytes in memory are 0A 00 00 05, which a little-endian machine reads as this number.
constexpr std::uint32_t kTenZeroZeroFive = 0x0500000A; // 10.0.0.5 in network order

TEST_F(HostsFileTest, ANameAddedOrChangedShowsOnceTheFileIsCheckedAgain)
{
    Write("127.0.0.1 localhost\n");
    resolver.Answer(kTenZeroZeroFive, {LookupStatus::found, "from-dns.example"});
    auto cache = Make(Limits());
    std::string name;
    EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
    EXPECT_EQ(name, "from-dns.example");

    Write("127.0.0.1 localhost\n10.0.0.5 added.example added\n");
    Advance(1s - 1ns);
    // Asked in a row, before and after the check is due.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
        EXPECT_EQ(name, "from-dns.example");
    }
    Advance(1ns);
    EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
    EXPECT_EQ(name, "added.example");
    EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
    EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
    EXPECT_EQ(name, "added.example");

    Write("127.0.0.1 localhost\n10.0.0.5   changed.example\n");
    Advance(1s);
    EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
    EXPECT_EQ(name, "changed.example");

    // Gone from the file: the name service's answer is back.
    Write("127.0.0.1 localhost\n");
    Advance(1s);
    EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
    EXPECT_EQ(name, "from-dns.example");
    EXPECT_EQ(resolver.Calls(kTenZeroZeroFive), 1);
}

constexpr std::uint32_t kLoopback = 0x0100007F; // 127.0.0.1 in network order

// Named and looked-up addresses asked in turn, as a table that mixes them is:
// each keeps its answer apart, and a change of the file still shows.
TEST_F(HostsFileTest, NamedAndLookedUpAddressesAskedInTurnSeeEachChange)
{
    Write("127.0.0.1 localhost\n");
    resolver.Answer(kTenZeroZeroFive, {LookupStatus::found, "from-dns.example"});
    auto cache = Make(Limits());
    const auto expectNames = [&](const char* loopbackName) {
        for (int i = 0; i < 3; ++i) {
            std::string name;
            EXPECT_EQ(cache->Lookup(kLoopback, name), LookupStatus::found);
            EXPECT_EQ(name, loopbackName);
            EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
            EXPECT_EQ(name, "from-dns.example");
        }
    };
    expectNames("localhost");
    Write("127.0.0.1 renamed.example\n");
    Advance(1s - 1ns);
    expectNames("localhost");
    Advance(1ns);
    expectNames("renamed.example");

    // The file read again on behalf of another address shows even to a clock
    // set back before the check was due.
    Write("127.0.0.1 moved.example\n");
    Advance(1s);
    std::string name;
    EXPECT_EQ(cache->Lookup(kTenZeroZeroFive, name), LookupStatus::found);
    Advance(-1ns);
    EXPECT_EQ(cache->Lookup(kLoopback, name), LookupStatus::found);
    EXPECT_EQ(name, "moved.example");

    // A clear reads the file again at once.
    Write("127.0.0.1 again.example\n");
    cache->Clear();
    expectNames("again.example");
    EXPECT_EQ(resolver.Calls(kTenZeroZeroFive), 2);
}

struct HostsCase {
    const char* name;
    const char* text;
    const char* expected; // the name of 10.0.0.5, or null
};

TEST(ParseHosts, ReadsTheFirstLineOfEachAddress)
{
    const HostsCase cases[] = {
        {"plain", "10.0.0.5 five.example\n", "five.example"},
        {"tabs and aliases", "\t10.0.0.5\tfive.example five\n", "five.example"},
        {"first line wins", "10.0.0.5 first\n10.0.0.5 second\n", "first"},
        {"comment", "# 10.0.0.5 commented\n10.0.0.5 five # note\n", "five"},
        {"comment only line", "10.0.0.5 # no name\n", nullptr},
        {"no name", "10.0.0.5\n", nullptr},
        {"ipv6 line", "::ffff:10.0.0.5 mapped\n", nullptr},
        {"short form is not an address", "10.5 short\n", nullptr},
        {"carriage returns", "10.0.0.5 five\r\n", "five"},
        {"no final newline", "10.0.0.5 five", "five"},
    };
    for (const HostsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto names = ce::net::ParseHosts(c.text);
        const auto found = names.find(kTenZeroZeroFive);
        // Null asks for no entry at all, not for an empty name. In the other branch the test
        // against end comes first, so a missing entry fails the check without being read.
        if (c.expected == nullptr)
            EXPECT_EQ(found, names.end());
        else
            EXPECT_TRUE(found != names.end() && found->second == c.expected);
    }
}

} // namespace
