// gethostbyaddr once its answers are cached, against the system resolver it
// spares. Each cached iteration is 10,000 look-ups, as a refresh of a large
// connection table would make; the table benchmarks make one pass over
// 70,000 and 200,000 distinct addresses, the largest tables the viewer shows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "network/resolver.h"
#include "network/resolver_shared.h"
#include "winsock.h"

namespace {

constexpr int kLookupsPerIteration = 10000;

using Address = std::array<char, 4>;

Address Loopback(unsigned char b, unsigned char c, unsigned char d)
{
    return {127, static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

// 127.0.0.1 and a spread of other loopback addresses.
std::vector<Address> LoopbackSpread(std::size_t count)
{
    std::vector<Address> spread{Loopback(0, 0, 1)};
    for (std::size_t i = 1; spread.size() < count; ++i)
        spread.push_back(Loopback(static_cast<unsigned char>(i * 37), static_cast<unsigned char>(i >> 3),
                                  static_cast<unsigned char>(i * 11 + 2)));
    return spread;
}

void RunCached(benchmark::State& state, const std::vector<Address>& addresses)
{
    for (const Address& address : addresses)
        gethostbyaddr(address.data(), 4, AF_INET);
    std::size_t failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLookupsPerIteration; ++i) {
            const Address& address = addresses[static_cast<std::size_t>(i) % addresses.size()];
            const hostent* entry = gethostbyaddr(address.data(), 4, AF_INET);
            failed += entry == nullptr;
            benchmark::DoNotOptimize(entry);
        }
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLookupsPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 127.0.0.1 alone, named by the hosts file.
void BM_CachedLocalhost(benchmark::State& state)
{
    RunCached(state, {Loopback(0, 0, 1)});
}
BENCHMARK(BM_CachedLocalhost)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(2);

// 127.0.0.1 and 1,023 other loopback addresses, in turn.
void BM_CachedLoopbackSpread(benchmark::State& state)
{
    RunCached(state, LoopbackSpread(1024));
}
BENCHMARK(BM_CachedLoopbackSpread)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(2);

// One refresh pass over a table of distinct addresses (10.0.0.0/8, named by
// the stand-in resolver), once every name is in the cache: each must hit.
void BM_CachedTablePass(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<Address> table;
    table.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        table.push_back({10, static_cast<char>(i >> 16), static_cast<char>(i >> 8), static_cast<char>(i)});
    // Names come from the background; passes go on until each is there.
    for (int pass = 0; pass < 50; ++pass) {
        std::size_t missing = 0;
        for (const Address& address : table)
            missing += gethostbyaddr(address.data(), 4, AF_INET) == nullptr;
        if (missing == 0)
            break;
    }
    std::size_t failed = 0;
    for (auto _ : state) {
        for (const Address& address : table) {
            const hostent* entry = gethostbyaddr(address.data(), 4, AF_INET);
            failed += entry == nullptr;
            benchmark::DoNotOptimize(entry);
        }
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["addresses"] = count;
    state.counters["per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CachedTablePass)->Arg(70000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The C library's uncached lookup of 127.0.0.1, per call, for reference.
void BM_SystemResolverLocalhost(benchmark::State& state)
{
    Address loopback = Loopback(0, 0, 1);
    std::uint32_t networkOrder;
    std::memcpy(&networkOrder, loopback.data(), sizeof networkOrder);
    for (auto _ : state) {
        auto answer = ce::net::ResolveAddress(networkOrder);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_SystemResolverLocalhost)->Unit(benchmark::kMicrosecond);

// The system resolver names 127.0.0.1; the rest gets stand-in names,
// since the hosts file names only 127.0.0.1 and a name server may be out of
// reach. Either way the cached path is the one measured.
ce::net::ReverseLookup LoopbackNames(std::uint32_t address)
{
    Address bytes;
    std::memcpy(bytes.data(), &address, bytes.size());
    if (bytes == Loopback(0, 0, 1))
        return ce::net::ResolveAddress(address);
    return {ce::net::LookupStatus::found, "host-" + std::to_string(address)};
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    WSADATA data;
    WSAStartup(0x0101, &data);
    ce::net::SharedResolverCache().SetResolver(LoopbackNames);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ce::net::SharedResolverCache().SetResolver({});
    WSACleanup();
    return 0;
}
