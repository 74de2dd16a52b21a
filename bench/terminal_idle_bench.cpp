// The idle cost of the terminal display next to headless: the Today screen
// with the Tallyport item, in a private network namespace, once headless
// and once drawing into a pseudo-terminal of its own (80 by 24, its output
// read and dropped as an emulator would), each left alone for a few
// seconds. Wake-ups are the voluntary context switches of all the screen's
// threads (/proc/<pid>/task/*/status), processor time its user and system
// time (/proc/<pid>/stat), so both count the process's own work and not the
// wall clock of a busy machine. The item's timer ticks once a second; the
// terminal display should add no wake-up of its own to it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/process_usage.h"
#include "support/today_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench_support::TodayProcess;

constexpr auto kSettle = 1500ms; // past the first paints
constexpr auto kWindow = 5s;

using Usage = bench_support::ProcessUsage;
using bench_support::UsageOf;

struct Rate {
    double wakeups = 0; // per second
    double cpuMs = 0;   // per second
};

// How often an idle screen wakes, and what it spends; none when it did not
// start.
std::optional<Rate> IdleRate(TodayProcess::Display display, std::string& problem)
{
    // A device of its own for each: the registry the bench holds open is
    // the one of the first device made at a path.
    TodayProcess today(display == TodayProcess::Display::kTerminal ? "terminal-idle-terminal"
                                                                   : "terminal-idle-headless",
                       true, display);
    if (!today.problem().empty()) {
        problem = today.problem();
        return std::nullopt;
    }
    std::this_thread::sleep_for(kSettle);
    const Usage before = UsageOf(today.pid());
    std::this_thread::sleep_for(kWindow);
    const Usage after = UsageOf(today.pid());
    const double seconds = std::chrono::duration<double>(kWindow).count();
    return Rate{static_cast<double>(after.wakeups - before.wakeups) / seconds,
                (after.cpuSeconds - before.cpuSeconds) * 1000 / seconds};
}

void BM_TerminalIdle(benchmark::State& state)
{
    std::optional<Rate> headless, terminal;
    std::string problem;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        headless = IdleRate(TodayProcess::Display::kHeadless, problem);
        terminal = headless ? IdleRate(TodayProcess::Display::kTerminal, problem) : std::nullopt;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (!headless || !terminal) {
        state.SkipWithError(problem.c_str());
        return;
    }
    state.counters["headless_wakeups_per_s"] = headless->wakeups;
    state.counters["terminal_wakeups_per_s"] = terminal->wakeups;
    state.counters["wakeup_ratio"] = headless->wakeups > 0 ? terminal->wakeups / headless->wakeups : 0;
    state.counters["headless_cpu_ms_per_s"] = headless->cpuMs;
    state.counters["terminal_cpu_ms_per_s"] = terminal->cpuMs;
}
BENCHMARK(BM_TerminalIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunTodayBenchmarks(argc, argv, "terminal_idle_bench");
}
