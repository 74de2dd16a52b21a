// The Today screen's memory after a large TCP table is gone: today.exe runs
// headless in a private network namespace with the Tallyport item showing
// only its TCP page, so that the item fetches the table on most ticks. Its
// resident memory is read with the table empty, with 100,000 entries held
// open, and again once they are closed (with a reset, so none waits in
// time-wait). Each reading waits until the memory has stopped moving for a
// few ticks. What stays after the table shrank back is the figure to watch,
// and it should be near nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <todaycmn.h>
#include <windows.h>

#include "session/inspector.h"
#include "support/loopback_population.h"
#include "support/today_process.h"

namespace {

using namespace std::chrono_literals;

constexpr int kLargeTable = 100000;

// Resident memory in KiB, or -1.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// The resident memory once it has moved by no more than a few pages over
// the last seconds (the item ticks once a second), at most after `longest`.
long SettledKiB(pid_t pid, std::chrono::seconds longest)
{
    constexpr auto kStep = 250ms;
    constexpr std::size_t kSteadySteps = 32; // eight seconds, some six fetches
    constexpr long kSteadyKiB = 64;
    std::deque<long> recent;
    for (auto waited = 0ms; waited < longest; waited += kStep) {
        long now = ResidentKiB(pid);
        if (now < 0)
            return -1;
        recent.push_back(now);
        if (recent.size() > kSteadySteps)
            recent.pop_front();
        auto [low, high] = std::minmax_element(recent.begin(), recent.end());
        if (recent.size() == kSteadySteps && *high - *low <= kSteadyKiB)
            return recent.back();
        std::this_thread::sleep_for(kStep);
    }
    return ResidentKiB(pid);
}

// Only the TCP page, then a reload so that the item reads it.
bool ShowOnlyTheTcpPage(pid_t pid)
{
    HKEY key;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Quorvik\\Tallyport", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool written = true;
    for (auto [name, on] : {std::pair{u"TCP", 1}, {u"UDP", 0}, {u"ICMP", 0}}) {
        DWORD value = static_cast<DWORD>(on);
        written = written && RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                           sizeof value) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, TODAY_RELOAD_ITEMS, 0);
    return written && ce::session::Inspector().WaitIdle(pid);
}

void BM_TodayAfterLargeTable(benchmark::State& state)
{
    bench_support::TodayProcess today("today-shrink", true);
    if (!today.problem().empty()) {
        state.SkipWithError(today.problem().c_str());
        return;
    }
    if (!ShowOnlyTheTcpPage(today.pid())) {
        state.SkipWithError("cannot choose the item's pages");
        return;
    }
    long empty = 0, large = 0, after = 0;
    for (auto _ : state) {
        empty = SettledKiB(today.pid(), 30s);
        auto population = std::make_unique<bench_support::LoopbackPopulation>(kLargeTable, true);
        if (!population->ok()) {
            state.SkipWithError("could not hold the sockets open");
            return;
        }
        large = SettledKiB(today.pid(), 60s);
        population.reset();
        after = SettledKiB(today.pid(), 60s);
    }
    if (empty < 0 || large < 0 || after < 0) {
        state.SkipWithError("cannot read the Today screen's resident memory");
        return;
    }
    state.counters["rss_empty_MiB"] = static_cast<double>(empty) / 1024;
    state.counters["rss_100k_MiB"] = static_cast<double>(large) / 1024;
    state.counters["rss_after_MiB"] = static_cast<double>(after) / 1024;
    state.counters["kept_after_MiB"] = static_cast<double>(after - empty) / 1024;
}
BENCHMARK(BM_TodayAfterLargeTable)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunTodayBenchmarks(argc, argv, "today_shrink_bench");
}
