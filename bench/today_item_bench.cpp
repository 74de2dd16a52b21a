// The Today item's own work on the Today screen's thread:
//   BM_TcpTick   one timer tick within the TCP page: RefreshTable("TCP")
//                through the item's ShowTcpTable over 10,000 loopback
//                connection rows, then the paint of the band it invalidates;
//   BM_PaintStrip one whole paint of the strip (capture, icon, texts).
// The item runs under a stand-in Today window; before timing, its counts
// must be the namespace's, or the program fails.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "support/loopback_population.h"
#include "support/quiet_output.h"
#include "support/netns.h"
#include "todayitem.h"

namespace {

constexpr int kConnections = 5000; // both ends show: 10,000 established rows

HWND itemWindow;
bool failed = false;

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TODAYM_GETCOLOR)
        return RGB(255, 255, 255);
    return DefWindowProc(window, message, wParam, lParam);
}

void Pump()
{
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_TIMER)
            DispatchMessage(&message);
}

void CheckCounts(benchmark::State& state)
{
    std::u16string connected = summaryValue2;
    if (connected != u"10000" || std::u16string(summaryLabel) != u"TCP/IP") {
        failed = true;
        state.SkipWithError("the strip does not show the 10,000 connections");
    }
    state.counters["rows"] = 2 * kConnections;
}

void BM_TcpTick(benchmark::State& state)
{
    {
        bench_support::QuietOutput quiet;
        for (auto _ : state) {
            currentPage = 0;
            tickCount = 1; // within the page: fetch, then redraw from x = 80
            SendMessage(itemWindow, WM_TIMER, ROTATION_TIMER, 0);
            UpdateWindow(itemWindow);
        }
    }
    CheckCounts(state);
}
BENCHMARK(BM_TcpTick)->Unit(benchmark::kMillisecond);

void BM_PaintStrip(benchmark::State& state)
{
    for (auto _ : state) {
        InvalidateRect(itemWindow, nullptr, TRUE);
        UpdateWindow(itemWindow);
    }
    CheckCounts(state);
}
BENCHMARK(BM_PaintStrip)->Unit(benchmark::kMicrosecond);

int Fail(const std::string& problem)
{
    std::fprintf(stderr, "today_item_bench: %s\n", problem.c_str());
    return 1;
}

int Run()
{
    if (auto reason = testing_support::EnterPrivateNetwork())
        return Fail("no private network namespace: " + *reason);
    bench_support::LoopbackPopulation connections(2 * kConnections + 1);
    if (!connections.ok())
        return Fail("could not hold the loopback connections open");

    WNDCLASS standIn{};
    standIn.lpfnWndProc = StandInProc;
    standIn.lpszClassName = u"TodayItemBench";
    RegisterClass(&standIn);
    HWND today = CreateWindowEx(0, u"TodayItemBench", u"Today", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr,
                                nullptr, nullptr, nullptr);
    TODAYLISTITEM item{};
    item.fEnabled = TRUE;
    item.hinstDLL = GetModuleHandle(nullptr);
    itemWindow = TodayItemInitialize(&item, today);
    if (itemWindow == nullptr)
        return Fail("the item made no window");
    MoveWindow(itemWindow, 0, 44, 240, 23, TRUE);
    Pump(); // the move, then the capture
    {
        bench_support::QuietOutput quiet;
        currentPage = 0;
        tickCount = 1;
        SendMessage(itemWindow, WM_TIMER, ROTATION_TIMER, 0);
        Pump();
    }
    benchmark::RunSpecifiedBenchmarks();
    DestroyWindow(itemWindow);
    DestroyWindow(today);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return Run();
}
