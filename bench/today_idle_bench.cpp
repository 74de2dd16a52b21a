// The Today screen's idle cost: today.exe runs headless in a private network
// namespace for a few seconds, with no item and with the Tallyport item, and
// its processor time and wake-ups (voluntary context switches of all its
// threads) are counted per second. The item's own timer ticks once a second;
// the screen itself should add nothing.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/process_usage.h"
#include "support/today_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindow = 5s;

using Usage = bench_support::ProcessUsage;
using bench_support::UsageOf;

void BM_TodayIdle(benchmark::State& state)
{
    bench_support::TodayProcess today("today-idle", state.range(0) != 0);
    if (!today.problem().empty()) {
        state.SkipWithError(today.problem().c_str());
        return;
    }
    const pid_t pid = today.pid();
    std::this_thread::sleep_for(1500ms); // past the first paints and the capture

    Usage before{}, after{};
    for (auto _ : state) {
        before = UsageOf(pid);
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        after = UsageOf(pid);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double seconds = std::chrono::duration<double>(kWindow).count();
    state.counters["cpu_ms_per_s"] = (after.cpuSeconds - before.cpuSeconds) * 1000 / seconds;
    state.counters["wakeups_per_s"] = static_cast<double>(after.wakeups - before.wakeups) / seconds;
}
BENCHMARK(BM_TodayIdle)->Arg(0)->Arg(1)->ArgName("item")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunTodayBenchmarks(argc, argv, "today_idle_bench");
}
