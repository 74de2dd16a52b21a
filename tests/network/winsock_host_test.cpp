/*
 * Checks gethostbyaddr together with the shared cache of reverse lookups behind it. The fixture
 * starts Winsock and gives the cache a resolver that answers from a map and a clock that moves
 * only when a test changes it, so expiry is tested without waiting. A test sets an answer, makes
 * the call, and reads the returned entry or the last error; the count of resolver calls tells a
 * cached answer from a new one. The cache is shared by the whole process, so the fixture has to
 * put its settings back. The last test leaves the scripted resolver out and asks the system.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "network/resolver_shared.h"
#include "winsock.h"

namespace {

using namespace std::chrono_literals;
using ce::net::CacheClock;
using ce::net::LookupStatus;
using ce::net::ReverseLookup;

const char kTenOneTwoThree[4] = {10, 1, 2, 3};

std::uint32_t Key(const char (&address)[4])
{
    // The key holds the address bytes in memory order, the same form in which the resolver
    // callback receives them here.
    std::uint32_t key;
    std::memcpy(&key, address, sizeof key);
    return key;
}

// Started, with the shared cache on a scripted resolver and a hand-moved clock.
class HostLookup : public ::testing::Test {
protected:
    // What the scripted resolver returns for each address; an address without an entry is answered
    // with notFound.
    std::map<std::uint32_t, ReverseLookup> answers;
    // How often the resolver was asked for each address. A call served from the cache leaves the
    // count as it is.
    std::map<std::uint32_t, int> calls;
    CacheClock::time_point now{};

    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
        // A scripted answer comes at once; the wait is long only so that a
        // loaded machine cannot make it miss.
        ce::net::ResolverCacheLimits limits;
        limits.waitBound = std::chrono::seconds(5);
        ce::net::SharedResolverCache().SetLimits(limits);
        // The clock and the resolver both capture this fixture, so they must not stay installed
        // after it is gone.
        ce::net::SharedResolverCache().SetClock([this] { return now; });
        ce::net::SharedResolverCache().SetResolver([this](std::uint32_t address) {
            ++calls[address];
            const auto found = answers.find(address);
            return found != answers.end() ? found->second : ReverseLookup{LookupStatus::notFound, {}};
        });
    }

    void TearDown() override
    {
        // Takes out the callbacks while the fixture they point into still exists, then restores
        // the default limits and ends the start-up made in SetUp.
        ce::net::SharedResolverCache().SetResolver({});
        ce::net::SharedResolverCache().SetClock({});
        ce::net::SharedResolverCache().SetLimits({});
        WSACleanup();
    }
};

TEST_F(HostLookup, FillsTheEntryFromTheAnswer)
{
    answers[Key(kTenOneTwoThree)] = {LookupStatus::found, "gateway.example.org"};
    const hostent* entry = gethostbyaddr(kTenOneTwoThree, 4, AF_INET);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->h_name, "gateway.example.org");
    ASSERT_NE(entry->h_aliases, nullptr);
    // No aliases means a list that holds just its null terminator, not a null list, so callers can
    // walk it without a check.
    EXPECT_EQ(entry->h_aliases[0], nullptr);
    EXPECT_EQ(entry->h_addrtype, AF_INET);
    EXPECT_EQ(entry->h_length, 4);
    ASSERT_NE(entry->h_addr_list, nullptr);
    ASSERT_NE(entry->h_addr_list[0], nullptr);
    EXPECT_EQ(std::memcmp(entry->h_addr, kTenOneTwoThree, 4), 0);
    EXPECT_EQ(entry->h_addr_list[1], nullptr);
}

TEST_F(HostLookup, AsksTheResolverAgainOnlyAfterFiveMinutes)
{
    answers[Key(kTenOneTwoThree)] = {LookupStatus::found, "first.example"};
    ASSERT_NE(gethostbyaddr(kTenOneTwoThree, 4, AF_INET), nullptr);
    // Changing the answer behind the cache makes a stale name distinguishable from a fresh one.
    answers[Key(kTenOneTwoThree)] = {LookupStatus::found, "second.example"};

    now += 299s;
    const hostent* cached = gethostbyaddr(kTenOneTwoThree, 4, AF_INET);
    ASSERT_NE(cached, nullptr);
    EXPECT_STREQ(cached->h_name, "first.example");
    EXPECT_EQ(calls[Key(kTenOneTwoThree)], 1);

    // This makes exactly 300 seconds since the first answer, and at that age the entry already
    // counts as expired.
    now += 1s;
    const hostent* fresh = gethostbyaddr(kTenOneTwoThree, 4, AF_INET);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->h_name, "second.example");
    EXPECT_EQ(calls[Key(kTenOneTwoThree)], 2);
}

struct FailureCase {
    LookupStatus status;
    int error;
};

TEST_F(HostLookup, FailuresGiveTheirErrorAndAreKeptFifteenSeconds)
{
    const FailureCase cases[] = {
        {LookupStatus::notFound, WSAHOST_NOT_FOUND},
        {LookupStatus::tryAgain, WSATRY_AGAIN},
        {LookupStatus::noRecovery, WSANO_RECOVERY},
        {LookupStatus::noData, WSANO_DATA},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.error);
        // Each case uses the same address, so the previous case's answer and count have to go
        // first.
        ce::net::SharedResolverCache().Clear();
        calls.clear();
        answers[Key(kTenOneTwoThree)] = {c.status, {}};
        const auto start = now;
        // The first round asks the resolver and the second, 14 seconds later, is served from the
        // cache. Both must set the error, which is why it is reset to 0 before each call.
        for (auto at : {start, start + 14s}) {
            now = at;
            WSASetLastError(0);
            EXPECT_EQ(gethostbyaddr(kTenOneTwoThree, 4, AF_INET), nullptr);
            EXPECT_EQ(WSAGetLastError(), c.error);
        }
        EXPECT_EQ(calls[Key(kTenOneTwoThree)], 1);

        answers[Key(kTenOneTwoThree)] = {LookupStatus::found, "back.example"};
        // At exactly 15 seconds the failure has expired, so the name that has since become
        // available is found by a second question.
        now = start + 15s;
        EXPECT_NE(gethostbyaddr(kTenOneTwoThree, 4, AF_INET), nullptr);
        EXPECT_EQ(calls[Key(kTenOneTwoThree)], 2);
    }
}

struct ArgumentCase {
    const char* address;
    int length;
    int type;
    int error;
};

TEST_F(HostLookup, RefusesOtherFamiliesAndLengthsWithoutAsking)
{
    const char wide[16] = {};
    // The family is judged before the length: 16 bytes with family 23 give WSAEAFNOSUPPORT, while
    // 16 bytes with AF_INET give WSAEFAULT.
    const ArgumentCase cases[] = {
        {nullptr, 4, AF_INET, WSAEFAULT},
        {kTenOneTwoThree, 3, AF_INET, WSAEFAULT},
        {kTenOneTwoThree, 0, AF_INET, WSAEFAULT},
        {kTenOneTwoThree, -4, AF_INET, WSAEFAULT},
        {wide, 16, AF_INET, WSAEFAULT},
        {kTenOneTwoThree, 4, AF_UNSPEC, WSAEAFNOSUPPORT},
        {wide, 16, 23, WSAEAFNOSUPPORT}, // the platform's IPv6 family
        {kTenOneTwoThree, 4, -1, WSAEAFNOSUPPORT},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " type " << c.type);
        WSASetLastError(0);
        EXPECT_EQ(gethostbyaddr(c.address, c.length, c.type), nullptr);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
    // Bad arguments must be turned away before the resolver is reached.
    EXPECT_TRUE(calls.empty());
}

TEST_F(HostLookup, NeedsWinsockStarted)
{
    answers[Key(kTenOneTwoThree)] = {LookupStatus::found, "gateway.example.org"};
    // Start-ups are counted, so this ends them all, however many there are; the call fails once
    // none is left.
    while (WSACleanup() == 0) {
    }
    WSASetLastError(0);
    EXPECT_EQ(gethostbyaddr(kTenOneTwoThree, 4, AF_INET), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_TRUE(calls.empty());
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0); // for TearDown's cleanup
}

TEST_F(HostLookup, EachThreadHasItsOwnEntry)
{
    const char other[4] = {10, 9, 9, 9};
    answers[Key(kTenOneTwoThree)] = {LookupStatus::found, "mine.example"};
    answers[Key(other)] = {LookupStatus::found, "theirs.example"};
    const hostent* mine = gethostbyaddr(kTenOneTwoThree, 4, AF_INET);
    ASSERT_NE(mine, nullptr);
    const hostent* theirs = nullptr;
    std::thread thread([&] { theirs = gethostbyaddr(other, 4, AF_INET); });
    thread.join();
    // The other thread has ended, so its entry is only compared by address. The checks after this
    // show that its lookup did not overwrite the entry of this thread.
    EXPECT_NE(theirs, mine);
    EXPECT_STREQ(mine->h_name, "mine.example");
    EXPECT_EQ(std::memcmp(mine->h_addr, kTenOneTwoThree, 4), 0);
}

// The real resolver: /etc/hosts names 127.0.0.1 localhost first.
TEST(HostLookupSystem, LoopbackIsLocalhost)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    // Without this an answer cached earlier in the process could stand in for the system's own.
    ce::net::SharedResolverCache().Clear();
    const char loopback[4] = {127, 0, 0, 1};
    const hostent* entry = gethostbyaddr(loopback, 4, AF_INET);
    ASSERT_NE(entry, nullptr) << "error " << WSAGetLastError();
    EXPECT_STREQ(entry->h_name, "localhost");
    EXPECT_EQ(std::memcmp(entry->h_addr, loopback, 4), 0);
    EXPECT_EQ(WSACleanup(), 0);
}

} // namespace
