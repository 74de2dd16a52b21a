// One refresh pass of the viewer's TCP page: RefreshTable(TEXT("TCP")) through
// the viewer's own ShowTcpTable into a real SysListView32, with 10,000
// connection rows on loopback and every host name looked up (127.0.0.1 is
// "localhost" in /etc/hosts, and the platform caches the answer).
//
//   viewer_refresh_bench [benchmark flags]
//
// SteadyPass rewrites a list that already holds the rows, as every refresh
// after the first does; FirstFill starts each pass from an empty list. Before
// timing, the list must hold exactly the rows expected, or the program fails.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "netquery.h"
#include "support/loopback_population.h"
#include "support/netns.h"
#include "viewer.h"
#include "winsock.h"

// The one piece of the viewer's module state that the pages read; the rest
// lives beside WinMain in viewer_main.cpp, which is not linked here.
HWND mainDialog;

namespace {

constexpr int kConnections = 5000; // both ends show: 10,000 rows
constexpr int kRows = 2 * kConnections;

bool failed = false;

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

// The list holds the loopback connections and nothing else, each named.
bool ListIsReal(std::string& problem)
{
    if (int rows = RowCount(); rows != kRows) {
        problem = "the TCP list holds " + std::to_string(rows) + " rows, not " + std::to_string(kRows);
        return false;
    }
    for (int row = 0; row < kRows; ++row) {
        const std::u16string address = CellText(row, 0), host = CellText(row, 2), status = CellText(row, 5);
        if (address != u"127.0.0.1" || host != u"localhost" || status != u"Connected") {
            problem = "row " + std::to_string(row) + " reads " + Narrow(address) + " / " + Narrow(host) + " / " +
                      Narrow(status) + ", not 127.0.0.1 / localhost / Connected";
            return false;
        }
    }
    return true;
}

// Standard output goes to /dev/null while passes run: each pass still pays
// for its two header lines (printf and a write), but they reach no terminal.
class QuietOutput {
public:
    QuietOutput()
    {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_;
};

void CheckAfter(benchmark::State& state)
{
    std::string problem;
    if (!ListIsReal(problem)) {
        failed = true;
        state.SkipWithError(problem.c_str());
    }
    state.counters["rows"] = kRows;
}

// Every refresh after the first: the rows are there and are rewritten in place.
void BM_SteadyPass(benchmark::State& state)
{
    {
        QuietOutput quiet;
        for (auto _ : state)
            RefreshTable(TEXT("TCP"));
    }
    CheckAfter(state);
}
BENCHMARK(BM_SteadyPass)->Unit(benchmark::kMillisecond);

// The first refresh: every row is appended to an empty list.
void BM_FirstFill(benchmark::State& state)
{
    {
        QuietOutput quiet;
        for (auto _ : state) {
            state.PauseTiming();
            SendMessage(TcpList(), LVM_DELETEALLITEMS, 0, 0);
            state.ResumeTiming();
            RefreshTable(TEXT("TCP"));
        }
    }
    CheckAfter(state);
}
BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond);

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
    HWND parent = CreateWindowEx(0, u"ViewerRefreshBench", u"Tallyport", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320,
                                 nullptr, nullptr, nullptr, nullptr);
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

int Run()
{
    if (auto reason = testing_support::EnterPrivateNetwork())
        return Fail("no private network namespace: " + *reason);
    // Forked before any window exists, so the holders carry no platform state.
    // The one listener is the entry that shows no row.
    bench_support::LoopbackPopulation connections(kRows + 1);
    if (!connections.ok())
        return Fail("could not hold the loopback connections open");

    WSADATA socketData;
    if (WSAStartup(MAKEWORD(1, 1), &socketData) != 0)
        return Fail("WSAStartup failed");
    HWND parent = CreateViewerWindow();
    if (parent == nullptr)
        return Fail("could not create the viewer's lists");

    {
        // Fills the list and the resolver cache.
        QuietOutput quiet;
        RefreshTable(TEXT("TCP"));
    }
    std::string problem;
    if (!ListIsReal(problem))
        return Fail(problem);

    benchmark::RunSpecifiedBenchmarks();
    DestroyWindow(parent);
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
