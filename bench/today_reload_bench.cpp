// The Today screen's memory over reloads: today.exe runs headless in a
// private network namespace, with no item and with the Tallyport item, and
// gets 10,000 reload broadcasts, each followed by the paints it causes. Its
// resident memory is read before the first, halfway and after the last; what
// stays per reload, above all in the second half, is the figure to watch, and
// it should be near nothing.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <todaycmn.h>
#include <windows.h>

#include "session/inspector.h"
#include "support/today_process.h"

namespace {

// Resident memory in KiB, or -1.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

void BM_TodayReloads(benchmark::State& state)
{
    const bool withItem = state.range(0) != 0;
    const long reloads = state.range(1);
    bench_support::TodayProcess today("today-reload", withItem);
    if (!today.problem().empty()) {
        state.SkipWithError(today.problem().c_str());
        return;
    }
    ce::session::Inspector inspector;
    long before = 0, halfway = 0, after = 0;
    for (auto _ : state) {
        before = ResidentKiB(today.pid());
        auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < reloads; ++i) {
            if (i == reloads / 2)
                halfway = ResidentKiB(today.pid());
            SendMessage(HWND_BROADCAST, WM_WININICHANGE, TODAY_RELOAD_ITEMS, 0);
            if (!inspector.WaitIdle(today.pid())) {
                state.SkipWithError("the Today screen stopped answering");
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        after = ResidentKiB(today.pid());
    }
    if (before < 0 || halfway < 0 || after < 0) {
        state.SkipWithError("cannot read the Today screen's resident memory");
        return;
    }
    state.counters["rss_before_MiB"] = static_cast<double>(before) / 1024;
    state.counters["rss_after_MiB"] = static_cast<double>(after) / 1024;
    state.counters["kept_B_per_reload"] = static_cast<double>(after - before) * 1024 / static_cast<double>(reloads);
    // The second half alone: what the first reloads settle (allocator
    // arenas, caches) is past, what stays now is kept for good.
    state.counters["second_half_B_per_reload"] =
        static_cast<double>(after - halfway) * 1024 / static_cast<double>(reloads - reloads / 2);
}
BENCHMARK(BM_TodayReloads)
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->ArgNames({"item", "reloads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunTodayBenchmarks(argc, argv, "today_reload_bench");
}
