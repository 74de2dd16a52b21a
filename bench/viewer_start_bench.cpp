// The viewer's start against `ss -tan`: with 10,000 loopback connections
// held in a private network namespace, the viewer (Tallyport.exe beside this
// program) is started, from exec to its first full list, and `ss -tan` is
// run on the same table, alternately, each as a child measured by its
// rusage (user + system CPU of all its threads; wall time suffers on a busy
// machine).
//
//   viewer_start_bench [benchmark flags]
//   xvfb-run -a viewer_start_bench     also the SDL display (needs DISPLAY)
//
// The first full list: the viewer writes "TCP TABLE" as its first refresh
// begins; the desktop session's idle request (what `ceinspect idle` and the
// picture tour wait with) is then answered once that refresh and the paints
// it caused are done. The viewer is killed at that answer, so its rusage is
// the start up to the list on screen and the one small answer. The first
// start on a fresh device is checked to show every row, and reported apart
// (cold_cpu_ms); the timed starts reuse the device, as a user's later
// starts do. Counters, medians over the starts: viewer_cpu_ms, ss_cpu_ms and
// start_ratio (viewer over ss; below 1 the viewer's start costs less than
// one ss run), and each CPU figure split into user and system time. On a
// busy machine both sides' CPU times grow (shared caches, frequency, and the
// kernel's socket dump, which walks the sockets of every namespace, so
// connections other programs hold elsewhere cost both sides system time);
// the ratio of the two, measured side by side, holds better than either.
//
// ViewerStartInstructions counts user instructions instead, which a busy
// machine does not disturb: the viewer runs under callgrind
// (valgrind --tool=callgrind --trace-children=no), its profile is dumped at
// the idle answer (callgrind_control -d), and ss -tan runs under callgrind to
// its end; counters viewer_minstr, ss_minstr (millions) and
// instruction_ratio. The kernel's part (the socket dump both make) is not
// counted there. Skipped without valgrind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "session/inspector.h"
#include "support/loopback_population.h"
#include "support/netns.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 10000;
constexpr int kStarts = 15;
constexpr int kCountedStarts = 3;
constexpr auto kLongestStart = std::chrono::seconds(30);

fs::path deviceRoot;
int devices = 0;
int profiles = 0;

double Ms(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// User and system CPU of a reaped child, in milliseconds.
struct Cpu {
    double user = 0;
    double system = 0;
    double Total() const { return user + system; }
};

Cpu CpuOf(const rusage& usage)
{
    return Cpu{Ms(usage.ru_utime), Ms(usage.ru_stime)};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A child with a clean signal mask, its standard output to `output`.
pid_t Start(const std::vector<std::string>& command, int output)
{
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(output, STDOUT_FILENO);
    std::vector<char*> arguments;
    for (const auto& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
}

std::optional<rusage> Reap(pid_t pid)
{
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return std::nullopt;
    return usage;
}

std::optional<Cpu> SsCpu()
{
    ce::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    pid_t pid = Start({"ss", "-tan"}, null.Get());
    auto usage = Reap(pid);
    return usage ? std::optional<Cpu>(CpuOf(*usage)) : std::nullopt;
}

// Reads the viewer's output until a line begins with `line`.
bool AwaitLine(int fd, const char* line)
{
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + kLongestStart;
    while (std::chrono::steady_clock::now() < until) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        seen.append(buffer, static_cast<std::size_t>(got));
        if (seen.rfind(line, 0) == 0 || seen.find(std::string("\n") + line) != std::string::npos)
            return true;
        if (seen.size() > 4096)
            seen.erase(0, seen.size() - 64);
    }
    return false;
}

// A fresh device for the next run of starts: its font answers, registry and
// session are made by the first start in it.
void FreshDevice()
{
    std::error_code ignored;
    if (!deviceRoot.empty())
        fs::remove_all(deviceRoot, ignored);
    deviceRoot = fs::temp_directory_path() /
                 ("viewer_start_bench." + std::to_string(::getpid()) + "." + std::to_string(++devices));
    fs::create_directories(deviceRoot / "Windows");
    fs::permissions(deviceRoot, fs::perms::owner_all, ignored);
    ::setenv("CE_DEVICE_ROOT", deviceRoot.c_str(), 1);
}

// The instructions a callgrind profile counted, from its summary line.
std::optional<double> CallgrindTotal(const fs::path& file)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        for (const char* key : {"summary: ", "totals: "})
            if (line.rfind(key, 0) == 0)
                return std::strtod(line.c_str() + std::strlen(key), nullptr);
    return std::nullopt;
}

// Runs a command to its end and reaps it.
bool RunToEnd(const std::vector<std::string>& command)
{
    ce::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    return Reap(Start(command, null.Get())).has_value();
}

struct Spent {
    Cpu cpu;
    double instructions = 0; // under callgrind only
};

std::vector<std::string> UnderCallgrind(const fs::path& file, std::vector<std::string> command)
{
    command.insert(command.begin(),
                   {"valgrind", "--tool=callgrind", "--trace-children=no", "--callgrind-out-file=" + file.string()});
    return command;
}

// One start of the viewer up to its first full list, then killed; what it
// spent, or the reason it failed. With `check`, the list's rows are counted
// first; `counted`, it runs under callgrind.
std::optional<Spent> ViewerStart(bool check, bool counted, std::string& problem)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        problem = "no pipe";
        return std::nullopt;
    }
    ce::UniqueFd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "Tallyport.exe";
    const fs::path profile = deviceRoot / ("viewer.callgrind." + std::to_string(++profiles));
    std::vector<std::string> command{program.string()};
    if (counted)
        command = UnderCallgrind(profile, command);
    pid_t viewer = Start(command, writeEnd.Get());
    writeEnd = ce::UniqueFd();
    bool listed = AwaitLine(readEnd.Get(), "TCP TABLE");
    ce::session::Inspector inspector(kLongestStart);
    if (listed) {
        if (auto idle = inspector.WaitIdle(viewer); !idle) {
            problem = "the viewer did not become idle: " + idle.error().message;
            listed = false;
        }
    } else {
        problem = "the viewer wrote no table";
    }
    if (listed && check) {
        auto report = inspector.Report(viewer);
        const std::string error = report ? std::string() : report.error().message;
        bool full = false;
        if (report)
            for (const auto& window : report->windows)
                full = full || (window.className == u"SysListView32" && window.rows && window.rows->size() == kRows);
        if (!full) {
            problem = "the viewer's first list does not hold the " + std::to_string(kRows) + " rows " + error;
            listed = false;
        }
    }
    Spent spent;
    if (listed && counted) {
        // The dump is written before callgrind_control returns.
        auto total = RunToEnd({"callgrind_control", "-d", std::to_string(viewer)})
                         ? CallgrindTotal(profile.string() + ".1")
                         : std::nullopt;
        if (!total) {
            problem = "no callgrind profile of the viewer";
            listed = false;
        }
        spent.instructions = total.value_or(0);
    }
    ::kill(viewer, SIGKILL);
    auto usage = Reap(viewer);
    if (!listed || !usage)
        return std::nullopt;
    spent.cpu = CpuOf(*usage);
    return spent;
}

std::optional<double> SsInstructions()
{
    const fs::path profile = deviceRoot / ("ss.callgrind." + std::to_string(++profiles));
    if (!RunToEnd(UnderCallgrind(profile, {"ss", "-tan"})))
        return std::nullopt;
    return CallgrindTotal(profile);
}

bool SetDisplay(benchmark::State& state, const char* display)
{
    if (std::strcmp(display, "sdl") == 0 && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY for the SDL display (run under xvfb-run -a)");
        return false;
    }
    ::setenv("CE_DISPLAY", display, 1);
    return true;
}

void BM_ViewerStart(benchmark::State& state, const char* display)
{
    if (!SetDisplay(state, display))
        return;
    FreshDevice();
    std::string problem;
    auto cold = ViewerStart(true, false, problem);
    if (!cold) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::vector<double> viewer, viewerUser, viewerSystem, ss, ssUser, ssSystem;
    for (auto _ : state) {
        auto started = ViewerStart(false, false, problem);
        auto peer = SsCpu();
        if (!started || !peer) {
            state.SkipWithError(started ? "ss -tan did not run" : problem.c_str());
            return;
        }
        viewer.push_back(started->cpu.Total());
        viewerUser.push_back(started->cpu.user);
        viewerSystem.push_back(started->cpu.system);
        ss.push_back(peer->Total());
        ssUser.push_back(peer->user);
        ssSystem.push_back(peer->system);
        state.SetIterationTime(started->cpu.Total() / 1e3);
    }
    const double viewerMs = Median(viewer), ssMs = Median(ss);
    state.counters["viewer_cpu_ms"] = viewerMs;
    state.counters["viewer_user_ms"] = Median(viewerUser);
    state.counters["viewer_sys_ms"] = Median(viewerSystem);
    state.counters["ss_cpu_ms"] = ssMs;
    state.counters["ss_user_ms"] = Median(ssUser);
    state.counters["ss_sys_ms"] = Median(ssSystem);
    state.counters["start_ratio"] = ssMs > 0 ? viewerMs / ssMs : 0;
    state.counters["cold_cpu_ms"] = cold->cpu.Total();
}

void BM_ViewerStartInstructions(benchmark::State& state, const char* display)
{
    if (!SetDisplay(state, display))
        return;
    if (!RunToEnd({"valgrind", "--version"}) || !RunToEnd({"callgrind_control", "-h"})) {
        state.SkipWithError("no valgrind here");
        return;
    }
    FreshDevice();
    std::string problem;
    // The first start on the device saves what later starts find.
    if (!ViewerStart(true, false, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::vector<double> viewer, ss;
    for (auto _ : state) {
        auto started = ViewerStart(false, true, problem);
        auto peer = SsInstructions();
        if (!started || !peer) {
            state.SkipWithError(started ? "ss -tan did not run under callgrind" : problem.c_str());
            return;
        }
        viewer.push_back(started->instructions / 1e6);
        ss.push_back(*peer / 1e6);
        state.SetIterationTime(started->cpu.Total() / 1e3);
    }
    const double viewerM = Median(viewer), ssM = Median(ss);
    state.counters["viewer_minstr"] = viewerM;
    state.counters["ss_minstr"] = ssM;
    state.counters["instruction_ratio"] = ssM > 0 ? viewerM / ssM : 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (auto reason = testing_support::EnterPrivateNetwork()) {
        std::fprintf(stderr, "viewer_start_bench: no private network namespace: %s\n", reason->c_str());
        return 1;
    }
    // One listener beside the connections; the viewer lists the connections.
    bench_support::LoopbackPopulation population(kRows + 1);
    if (!population.ok()) {
        std::fprintf(stderr, "viewer_start_bench: could not hold %d connections\n", kRows);
        return 1;
    }
    for (const char* display : {"headless", "sdl"}) {
        benchmark::RegisterBenchmark((std::string("ViewerStart/") + display).c_str(), BM_ViewerStart, display)
            ->Iterations(kStarts)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ViewerStartInstructions/") + display).c_str(),
                                     BM_ViewerStartInstructions, display)
            ->Iterations(kCountedStarts)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(deviceRoot, ignored);
    return 0;
}
