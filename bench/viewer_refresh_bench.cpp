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
// thread's CPU time (cpu_ratio), which a busy machine disturbs less. ListPass
// is the list's side alone: one fetched table written into the list again
// and again, in the thread's CPU time a row (cpu_ns_per_row). ListBytes
// reports what the list holds a row in malloc'd bytes (mallinfo2), beyond
// the viewer's lists made anew and empty (list_bytes_per_row), and all a
// refresh of a filled list leaves beyond that and no fetch kept
// (retained_bytes_per_row). Before timing, the list must hold exactly the
// rows expected, or the program fails.
//
// Under callgrind, SteadyPass brackets each refresh and each fetch with
// client requests, so that each is a dump of its own, counted in
// instructions; with one pass, cg.out.1 is the refresh and cg.out.2 the fetch:
//
//   valgrind --tool=callgrind --callgrind-out-file=cg.out viewer_refresh_bench
//       --benchmark_filter='SteadyPass/10000$' --benchmark_min_time=0.001
//   callgrind_annotate --inclusive=yes cg.out.1
#include <fcntl.h>
#include <malloc.h>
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
#include "network/socket_snapshot.h"
#include "support/loopback_population.h"
#include "support/quiet_output.h"
#include "support/netns.h"
#include "viewer.h"
#include "winsock.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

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
bool CreateLists();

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
            CALLGRIND_ZERO_STATS;
            RefreshTable(TEXT("TCP"));
            CALLGRIND_DUMP_STATS_AT("steady refresh");
            const Seconds middleCpu = ThreadCpu();
            const auto middle = std::chrono::steady_clock::now();
            state.PauseTiming();
            const auto fetchStart = std::chrono::steady_clock::now();
            const Seconds fetchStartCpu = ThreadCpu();
            CALLGRIND_ZERO_STATS;
            benchmark::DoNotOptimize(SortedFetch());
            CALLGRIND_DUMP_STATS_AT("sorted fetch");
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

// The list's side of a steady pass alone: the viewer's sink writes one
// fetched table into the list again and again, so that no fetch varies it.
void BM_ListPass(benchmark::State& state)
{
    if (!Populate(state))
        return;
    PMIB_TCPTABLE table = NULL;
    if (FetchTcpTable(&table, TRUE) != NO_ERROR) {
        free(table);
        state.SkipWithError("the fetch failed");
        return;
    }
    Seconds writing{};
    {
        bench_support::QuietOutput quiet;
        for (auto _ : state) {
            const Seconds start = ThreadCpu();
            ShowTcpTable(table);
            writing += ThreadCpu() - start;
        }
    }
    free(table);
    CheckAfter(state);
    state.counters["cpu_ns_per_row"] =
        writing.count() * 1e9 / (static_cast<double>(expectedRows) * static_cast<double>(state.iterations()));
}

// Bytes in use from malloc, in every arena and in mapped blocks.
double MallocInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Fills empty lists afresh until every row shows its name, as Populate does.
bool Refill(benchmark::State& state)
{
    std::string problem;
    for (int pass = 0; pass < 50 && !ListIsReal(problem); ++pass) {
        bench_support::QuietOutput quiet;
        RefreshTable(TEXT("TCP"));
    }
    if (ListIsReal(problem))
        return true;
    failed = true;
    state.SkipWithError(problem.c_str());
    return false;
}

// What the TCP list holds a row, in malloc'd bytes (mallinfo2): with the
// viewer's lists made anew and empty, then filled by refreshes (the names
// already cached); list_bytes_per_row is the list's own, the fetch's kept
// rows being there in both, and retained_bytes_per_row all that a filled
// list's refresh leaves in the process beyond empty lists and no fetch kept
// (the fetch's kept rows counted, its sort buffer not).
void BM_ListBytes(benchmark::State& state)
{
    if (!Populate(state))
        return;
    double list = 0, retained = 0;
    for (auto _ : state) {
        if (!CreateLists()) {
            state.SkipWithError("could not make the lists anew");
            return;
        }
        ce::net::ResetSocketSnapshots();
        const double bare = MallocInUse();
        if (!Refill(state))
            return;
        const double filled = MallocInUse();
        if (!CreateLists()) {
            state.SkipWithError("could not make the lists anew");
            return;
        }
        const double emptied = MallocInUse();
        list = (filled - emptied) / expectedRows;
        retained = (filled - bare) / expectedRows;
        if (!Refill(state))
            return;
    }
    CheckAfter(state);
    state.counters["list_bytes_per_row"] = list;
    state.counters["retained_bytes_per_row"] = retained;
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

// The three report lists with the viewer's own columns, new and empty, in
// place of any there were.
bool CreateLists()
{
    for (int id : {IDC_TCP_LIST, IDC_UDP_LIST, IDC_ICMP_LIST}) {
        if (HWND old = GetDlgItem(mainDialog, id))
            DestroyWindow(old);
        if (!CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 26, 240, 240, mainDialog,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr))
            return false;
    }
    SetUpListColumns(mainDialog);
    return true;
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
    mainDialog = parent;
    return CreateLists() ? parent : nullptr;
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
        benchmark::RegisterBenchmark("ListPass", BM_ListPass)->Arg(rows)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FirstFill", BM_FirstFill)->Arg(rows)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ListBytes", BM_ListBytes)
            ->Arg(rows)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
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
