// One refresh pass of the viewer's TCP page: RefreshTable(TEXT("TCP")) through
// the viewer's own ShowTcpTable into a real SysListView32, with 10,000 and
// 100,000 connection rows on loopback and every host name looked up
// (127.0.0.1 is "localhost" in /etc/hosts; the other 127.0.x.1 addresses of
// the larger table get stand-in names; the platform caches the answers).
//
//   viewer_refresh_bench [benchmark flags]
//
// SteadyPass rewrites a list that already holds the rows, as every refresh
// after the first does; FirstFill starts each pass from an empty list;
// SortedFetch is the query core's sorted two-call fetch alone, the floor of
// any refresh. SteadyPass also times one sorted fetch beside each pass and
// reports the ratio of the two, in wall time (fetch_ratio) and in the
// thread's CPU time (cpu_ratio), which a busy machine disturbs less. Before timing, the list must
// hold exactly the rows expected, or the program fails.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "netquery.h"
#include "network/resolver_shared.h"
#include "support/loopback_population.h"
#include "support/quiet_output.h"
#include "support/netns.h"
#include "viewer.h"
#include "winsock.h"

// The one piece of the viewer's module state that the pages read; the rest
// lives beside WinMain in viewer_main.cpp, which is not linked here.
HWND mainDialog;

namespace {

bool failed = false;

// The rows the list must hold: one per established entry of the table.
int expectedRows = 0;
std::unique_ptr<bench_support::LoopbackPopulation> population;
int populationRows = -1;

HWND TcpList()
{
    return GetDlgItem(mainDialog, IDC_TCP_LIST);
}

int RowCount()
{
    return static_cast<int>(SendMessage(TcpList(), LVM_GETITEMCOUNT, 0, 0));
}

std::u16string CellText(int row, int cell)
{
    WCHAR text[160] = {};
    LVITEM item{};
    item.iSubItem = cell;
    item.pszText = text;
    item.cchTextMax = 160;
    SendMessage(TcpList(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Stand-in names for the loopback addresses past 127.0.0.1, which the hosts
// file does not name; no name server is asked.
ce::net::ReverseLookup LoopbackName(std::uint32_t address)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return {ce::net::LookupStatus::found, "loopback-" + std::to_string(bytes[2])};
}

std::u16string ExpectedHost(const std::u16string& address)
{
    if (address == u"127.0.0.1")
        return u"localhost";
    std::string narrow = Narrow(address);
    std::size_t third = narrow.find('.', narrow.find('.') + 1);
    return Widen("loopback-" + narrow.substr(third + 1, narrow.rfind('.') - third - 1));
}

// The list holds the loopback connections and nothing else, each named.
bool ListIsReal(std::string& problem)
{
    if (int rows = RowCount(); rows != expectedRows) {
        problem = "the TCP list holds " + std::to_string(rows) + " rows, not " + std::to_string(expectedRows);
        return false;
    }
    for (int row = 0; row < expectedRows; ++row) {
        const std::u16string address = CellText(row, 0), host = CellText(row, 2), status = CellText(row, 5);
        if (!address.starts_with(u"127.0.") || host != ExpectedHost(address) || status != u"Connected") {
            problem = "row " + std::to_string(row) + " reads " + Narrow(address) + " / " + Narrow(host) + " / " +
                      Narrow(status) + ", not 127.0.x.1 / its name / Connected";
            return false;
        }
    }
    return true;
}

// The sorted two-call fetch as the query core makes it; the rows in the
// established state, or -1.
int SortedFetch()
{
    PMIB_TCPTABLE table = NULL;
    int established = -1;
    if (FetchTcpTable(&table, TRUE) == NO_ERROR) {
        established = 0;
        for (DWORD i = 0; i < table->dwNumEntries; ++i)
            established += table->table[i].dwState == MIB_TCP_STATE_ESTAB;
    }
    free(table);
    return established;
}

void CheckAfter(benchmark::State& state)
{
    std::string problem;
    if (!ListIsReal(problem)) {
        failed = true;
        state.SkipWithError(problem.c_str());
    }
    state.counters["rows"] = expectedRows;
}

bool Populate(benchmark::State& state);

using Seconds = std::chrono::duration<double>;

// CPU time of the calling thread, the kernel's work for it included; on a
// busy machine it varies less than the wall clock.
Seconds ThreadCpu()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return Seconds(static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9);
}

// Every refresh after the first: the rows are there and are rewritten in
// place. A sorted fetch alone is timed beside each pass, outside the timing.
void BM_SteadyPass(benchmark::State& state)
{
    if (!Populate(state))
        return;
    Seconds refreshing{}, fetching{}, refreshingCpu{}, fetchingCpu{};
    {
        bench_support::QuietOutput quiet;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            const Seconds startCpu = ThreadCpu();
            RefreshTable(TEXT("TCP"));
            const Seconds middleCpu = ThreadCpu();
            const auto middle = std::chrono::steady_clock::now();
            state.PauseTiming();
            const auto fetchStart = std::chrono::steady_clock::now();
            const Seconds fetchStartCpu = ThreadCpu();
            benchmark::DoNotOptimize(SortedFetch());
            fetchingCpu += ThreadCpu() - fetchStartCpu;
            fetching += std::chrono::steady_clock::now() - fetchStart;
            state.ResumeTiming();
            refreshing += middle - start;
            refreshingCpu += middleCpu - startCpu;
        }
    }
    CheckAfter(state);
    const double passes = static_cast<double>(state.iterations());
    state.counters["fetch_ms"] = fetching.count() * 1e3 / passes;
    state.counters["fetch_ratio"] = fetching.count() > 0 ? refreshing.count() / fetching.count() : 0;
    state.counters["cpu_ratio"] = fetchingCpu.count() > 0 ? refreshingCpu.count() / fetchingCpu.count() : 0;
}

// The query core's sorted fetch alone, with no list behind it.
void BM_SortedFetch(benchmark::State& state)
{
    if (!Populate(state))
        return;
    for (auto _ : state) {
        if (SortedFetch() != expectedRows) {
            state.SkipWithError("the fetch does not hold the rows");
            break;
        }
    }
    state.counters["rows"] = expectedRows;
}

// The first refresh: every row is appended to an empty list.
void BM_FirstFill(benchmark::State& state)
{
    if (!Populate(state))
        return;
    {
        bench_support::QuietOutput quiet;
        for (auto _ : state) {
            state.PauseTiming();
            SendMessage(TcpList(), LVM_DELETEALLITEMS, 0, 0);
            state.ResumeTiming();
            RefreshTable(TEXT("TCP"));
        }
    }
    CheckAfter(state);
}

// The viewer's dialog, reduced to what the pages use: three report lists
// under a top-level window, with the viewer's own columns.
HWND CreateViewerWindow()
{
    InitCommonControls();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = u"ViewerRefreshBench";
    if (!RegisterClass(&windowClass))
        return nullptr;
    HWND parent = CreateWindowEx(0, u"ViewerRefreshBench", u"Tallyport", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                 nullptr, nullptr, nullptr);
    if (parent == nullptr)
        return nullptr;
    for (int id : {IDC_TCP_LIST, IDC_UDP_LIST, IDC_ICMP_LIST}) {
        if (!CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 26, 240, 240, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr))
            return nullptr;
    }
    mainDialog = parent;
    SetUpListColumns(parent);
    return parent;
}

int Fail(const std::string& problem)
{
    std::fprintf(stderr, "viewer_refresh_bench: %s\n", problem.c_str());
    return 1;
}

// Holds `rows` loopback connection rows in a fresh namespace, unless the
// current one already does, and fills the list and the resolver cache.
bool Populate(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    if (rows == populationRows)
        return true;
    population.reset();
    populationRows = -1;
    if (auto reason = testing_support::EnterPrivateNetwork()) {
        state.SkipWithError(("no private network namespace: " + *reason).c_str());
        failed = true;
        return false;
    }
    // Both ends of each connection show; the children's listeners do not.
    population = std::make_unique<bench_support::LoopbackPopulation>(rows + (rows + 15999) / 16000);
    expectedRows = SortedFetch();
    if (!population->ok() || expectedRows != rows) {
        state.SkipWithError("could not hold the loopback connections open");
        failed = true;
        return false;
    }
    SendMessage(TcpList(), LVM_DELETEALLITEMS, 0, 0);
    {
        bench_support::QuietOutput quiet;
        RefreshTable(TEXT("TCP"));
    }
    // Names come from the background; refreshes go on until each is there.
    std::string problem;
    for (int pass = 0; pass < 50 && !ListIsReal(problem); ++pass) {
        bench_support::QuietOutput quiet;
        RefreshTable(TEXT("TCP"));
    }
    if (!ListIsReal(problem)) {
        state.SkipWithError(problem.c_str());
        failed = true;
        return false;
    }
    populationRows = rows;
    return true;
}

int Run()
{
    WSADATA socketData;
    if (WSAStartup(MAKEWORD(1, 1), &socketData) != 0)
        return Fail("WSAStartup failed");
    ce::net::SharedResolverCache().SetResolver(LoopbackName);
    HWND parent = CreateViewerWindow();
    if (parent == nullptr)
        return Fail("could not create the viewer's lists");

    for (int rows : {10000, 100000}) {
        benchmark::RegisterBenchmark("SortedFetch", BM_SortedFetch)->Arg(rows)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SteadyPass", BM_SteadyPass)->Arg(rows)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FirstFill", BM_FirstFill)->Arg(rows)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    population.reset();
    DestroyWindow(parent);
    ce::net::SharedResolverCache().SetResolver({});
    WSACleanup();
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Set before the platform first reads them: a throwaway device root, so
    // that the session's files touch nothing of the user's, and no window
    // on screen.
    char rootTemplate[] = "/tmp/viewer_refresh_bench.XXXXXX";
    if (::mkdtemp(rootTemplate) == nullptr)
        return Fail("cannot make a temporary device root");
    ::setenv("CE_DEVICE_ROOT", rootTemplate, 1);
    ::setenv("CE_DISPLAY", "headless", 1);
    int result = Run();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(rootTemplate, ignored);
    return result;
}
