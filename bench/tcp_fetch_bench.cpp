// The query core's two-call TCP table fetch against one bare sock_diag dump,
// with a known number of table entries held open in a private namespace.
//
//   tcp_fetch_bench [benchmark flags]   Google Benchmark runs: each of the two
//                                       alone at 1,000, 10,000 and 50,000
//                                       entries, and FetchOverDump at 10,000
//                                       and 100,000 entries
//   tcp_fetch_bench --hold=N            fills the current namespace with N
//                                       entries, prints "ready", holds them
//                                       until standard input closes
//   tcp_fetch_bench --time=R            median wall and CPU milliseconds of R
//                                       fetches and R bare dumps, alternated,
//                                       in the current namespace, and the
//                                       mean system milliseconds of each
//   tcp_fetch_bench --count=R           R fetches and R bare dumps under
//                                       callgrind, each counted apart
//
// FetchOverDump alternates a fetch and a bare dump in every iteration and
// times each by the thread's CPU time (user and system, so the kernel's dump
// work counts and a busy machine's waits do not); fetch_ratio is the median
// of the iterations' fetch/dump ratios. Wall time on a shared machine moves
// more than the difference being measured, so the same run also counts the
// instructions of each in user space under callgrind (a child of this
// program in the same namespace, --count mode): the kernel's part is the
// same for both, and what the fetch adds above the dump is all in user space
// (extra_instructions_per_entry).
//
// The bare dump asks the kernel what the fetch asks it, and no more: one
// TCPDIAG_GETSOCK dump of every family (AF_UNSPEC, one walk of the kernel's
// tables that yields the IPv4 sockets and the IPv6 sockets whose IPv4 faces
// the table shows), states 1..12 (0x1FFE: no bound-only sockets), no
// extensions (idiag_ext 0), no filter, read with plain 64 KiB recv calls
// (the kernel fills parts of up to 32 KiB whatever the buffer), no MSG_PEEK
// or MSG_TRUNC calls. It only counts the messages, so it is the floor of any
// fetch that returns the same rows. ss -tan asks for the same sockets and
// attributes in two requests (an inet_diag_req_v2 for AF_INET, then one for
// AF_INET6, idiag_ext 0), so it walks the kernel's tables twice, and peeks at
// each part before reading it; compare_ss.sh times it beside these.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HAVE_CALLGRIND 1
#endif

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "iphlpapi.h"
#include "base/unique_fd.h"
#include "support/loopback_population.h"
#include "support/netns.h"

namespace {

// One dump of the TCP sockets of both families in states 1..12, written
// straight against the kernel interface: the floor any fetch pays. Returns
// the socket count (all IPv4 in the population).
long BareDump()
{
    ce::UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    struct {
        nlmsghdr header;
        inet_diag_req request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = TCPDIAG_GETSOCK;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.idiag_states = 0x1FFE;
    if (::send(socket.Get(), &message, sizeof message, 0) < 0) {
        return -1;
    }
    static std::vector<char> buffer(64 * 1024);
    long sockets = 0;
    for (;;) {
        ssize_t got = ::recv(socket.Get(), buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            return -1;
        }
        auto* header = reinterpret_cast<nlmsghdr*>(buffer.data());
        int left = static_cast<int>(got);
        for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                return sockets;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                return -1;
            }
            ++sockets;
        }
    }
}

// The query core's fetch: size query, a block of that size, the real call.
DWORD TwoCallFetch(BOOL order, DWORD* entries)
{
    DWORD size = 0;
    DWORD result = GetTcpTable(nullptr, &size, order);
    if (result != ERROR_INSUFFICIENT_BUFFER) {
        return result;
    }
    auto* table = static_cast<MIB_TCPTABLE*>(std::malloc(size));
    result = GetTcpTable(table, &size, order);
    *entries = result == NO_ERROR ? table->dwNumEntries : 0;
    std::free(table);
    return result;
}

std::unique_ptr<bench_support::LoopbackPopulation> population;
int populationSize = -1;

// Rebuilds the population in a fresh namespace when the size changes.
bool Populate(benchmark::State& state, int entries)
{
    if (populationSize == entries && population && population->ok()) {
        return true;
    }
    population.reset();
    populationSize = -1;
    if (auto reason = testing_support::EnterPrivateNetwork()) {
        state.SkipWithError(("no private namespace: " + *reason).c_str());
        return false;
    }
    population = std::make_unique<bench_support::LoopbackPopulation>(entries);
    if (!population->ok() || BareDump() != entries) {
        state.SkipWithError("could not hold the sockets open");
        return false;
    }
    populationSize = entries;
    return true;
}

void BM_BareDump(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    if (!Populate(state, entries)) {
        return;
    }
    for (auto _ : state) {
        if (BareDump() != entries) {
            state.SkipWithError("dump failed");
            break;
        }
    }
    state.counters["entries"] = entries;
}

void BM_TwoCallFetch(benchmark::State& state, BOOL order)
{
    const int entries = static_cast<int>(state.range(0));
    if (!Populate(state, entries)) {
        return;
    }
    for (auto _ : state) {
        DWORD got = 0;
        if (TwoCallFetch(order, &got) != NO_ERROR || got != static_cast<DWORD>(entries)) {
            state.SkipWithError("fetch failed");
            break;
        }
    }
    state.counters["entries"] = entries;
}

double ThreadCpuMs()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Counted {
    double fetch = 0;
    double dump = 0;
};

// The user-space instructions of one fetch and of one bare dump, counted by
// a child of this program under callgrind; empty without valgrind.
std::optional<Counted> CountInstructions(int rounds)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tcp-fetch-count-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string outFile = "--callgrind-out-file=" + (folder / "counts").string();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string count = "--count=" + std::to_string(rounds);
    pid_t child = ::fork();
    if (child == 0) {
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execlp("valgrind", "valgrind", "--tool=callgrind", "--instr-atstart=no", outFile.c_str(), self.c_str(),
                 count.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fs::remove_all(folder);
        return std::nullopt;
    }
    // Each dump the child asks for lands in a file of its own, numbered in
    // order: the fetches, then the dumps.
    std::vector<double> totals;
    for (int part = 1; part <= 2; ++part) {
        std::ifstream file(folder / ("counts." + std::to_string(part)));
        for (std::string line; std::getline(file, line);)
            if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
                totals.push_back(std::stod(line.substr(line.find(':') + 1)));
                break;
            }
    }
    fs::remove_all(folder);
    if (totals.size() != 2)
        return std::nullopt;
    return Counted{totals[0] / rounds, totals[1] / rounds};
}

// One fetch and one bare dump per iteration, in turns first, each timed by
// the thread's CPU time; then the instruction counts of each.
void BM_FetchOverDump(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    if (!Populate(state, entries)) {
        return;
    }
    std::vector<double> fetchMs, dumpMs, ratios;
    bool fetchFirst = true;
    for (auto _ : state) {
        double fetch = 0, dump = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool fetchNow = (turn == 0) == fetchFirst;
            const double start = ThreadCpuMs();
            DWORD got = 0;
            bool ok = fetchNow ? TwoCallFetch(TRUE, &got) == NO_ERROR && got == static_cast<DWORD>(entries)
                               : BareDump() == entries;
            (fetchNow ? fetch : dump) = ThreadCpuMs() - start;
            if (!ok) {
                state.SkipWithError("fetch or dump failed");
                return;
            }
        }
        fetchFirst = !fetchFirst;
        fetchMs.push_back(fetch);
        dumpMs.push_back(dump);
        ratios.push_back(fetch / dump);
    }
    state.counters["entries"] = entries;
    state.counters["fetch_cpu_ms"] = Median(fetchMs);
    state.counters["dump_cpu_ms"] = Median(dumpMs);
    state.counters["fetch_ratio"] = Median(ratios);
    if (auto counted = CountInstructions(entries >= 50000 ? 3 : 10)) {
        state.counters["fetch_instructions"] = counted->fetch;
        state.counters["dump_instructions"] = counted->dump;
        state.counters["extra_instructions_per_entry"] = (counted->fetch - counted->dump) / entries;
    } else {
        state.SetLabel("no callgrind: instruction counts left out");
    }
}

// Under callgrind: one fetch and one dump first, so that lazy binding and
// first allocations are not counted, then each measured apart.
int Count(int rounds)
{
#ifdef HAVE_CALLGRIND
    DWORD entries = 0;
    if (rounds < 1 || TwoCallFetch(TRUE, &entries) != NO_ERROR || BareDump() < 0) {
        return 1;
    }
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < rounds; ++i) {
        TwoCallFetch(TRUE, &entries);
    }
    CALLGRIND_DUMP_STATS_AT("fetches");
    for (int i = 0; i < rounds; ++i) {
        BareDump();
    }
    CALLGRIND_DUMP_STATS_AT("dumps");
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
#else
    (void)rounds;
    return 1;
#endif
}

int Hold(int entries)
{
    bench_support::LoopbackPopulation held(entries);
    if (!held.ok()) {
        return 1;
    }
    std::printf("ready %d\n", entries);
    std::fflush(stdout);
    char sink[64];
    while (::read(STDIN_FILENO, sink, sizeof sink) > 0) {
    }
    return 0;
}

struct Spent {
    double wall = 0;
    double cpu = 0;
    // The kernel's share as the scheduler accounts it, sampled on its
    // ticks: right over many rounds, not for one.
    double system = 0;
};

Spent Now()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now().time_since_epoch();
    return {wall.count(), cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
            usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3};
}

// Alternates the two so that a busy machine slows both alike; prints the
// median wall and CPU milliseconds of each, and the mean system (kernel)
// milliseconds of each over all rounds.
int Time(int rounds)
{
    DWORD entries = 0;
    if (rounds < 1 || TwoCallFetch(TRUE, &entries) != NO_ERROR) {
        return 1;
    }
    std::vector<double> fetchWall, fetchCpu, dumpWall, dumpCpu;
    double fetchSystem = 0, dumpSystem = 0;
    for (int i = 0; i < rounds; ++i) {
        Spent start = Now();
        TwoCallFetch(TRUE, &entries);
        Spent middle = Now();
        BareDump();
        Spent end = Now();
        fetchWall.push_back(middle.wall - start.wall);
        fetchCpu.push_back(middle.cpu - start.cpu);
        dumpWall.push_back(end.wall - middle.wall);
        dumpCpu.push_back(end.cpu - middle.cpu);
        fetchSystem += middle.system - start.system;
        dumpSystem += end.system - middle.system;
    }
    std::printf("entries %u\n", entries);
    std::printf("fetch_wall_ms %.3f\nfetch_cpu_ms %.3f\n", Median(fetchWall), Median(fetchCpu));
    std::printf("dump_wall_ms %.3f\ndump_cpu_ms %.3f\n", Median(dumpWall), Median(dumpCpu));
    std::printf("fetch_cpu_min_ms %.3f\ndump_cpu_min_ms %.3f\n", *std::min_element(fetchCpu.begin(), fetchCpu.end()),
                *std::min_element(dumpCpu.begin(), dumpCpu.end()));
    std::printf("fetch_system_ms %.3f\ndump_system_ms %.3f\n", fetchSystem / rounds, dumpSystem / rounds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--hold=", 7) == 0) {
        return Hold(std::atoi(argv[1] + 7));
    }
    if (argc == 2 && std::strncmp(argv[1], "--time=", 7) == 0) {
        return Time(std::atoi(argv[1] + 7));
    }
    if (argc == 2 && std::strncmp(argv[1], "--count=", 8) == 0) {
        return Count(std::atoi(argv[1] + 8));
    }
    for (int entries : {1000, 10000, 50000}) {
        benchmark::RegisterBenchmark("BareDump", BM_BareDump)->Arg(entries)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TwoCallFetch/sorted", BM_TwoCallFetch, TRUE)
            ->Arg(entries)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("TwoCallFetch/unsorted", BM_TwoCallFetch, FALSE)
            ->Arg(entries)
            ->Unit(benchmark::kMillisecond);
    }
    for (int entries : {10000, 100000}) {
        benchmark::RegisterBenchmark("FetchOverDump", BM_FetchOverDump)
            ->Arg(entries)
            ->Iterations(entries >= 50000 ? 30 : 200)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    population.reset();
    return 0;
}
