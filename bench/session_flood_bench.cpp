// The desktop session under crowds of peers, against today.exe run headless
// in a device of its own:
//   BM_DeclaredFrames  peers each declare a 16 MB request frame, send its
//                      first bytes and wait, three rounds over; the
//                      program's resident memory before, the most while
//                      they wait, and a second after the last ones hang up;
//   BM_ListUnderFlood  forty silent connections held on the program's socket
//                      (each made again when dropped) and peers connecting
//                      and hanging up over and over, while the session's
//                      programs are listed again and again for 10 s: how
//                      many lists name the program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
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
#include <string>
#include <thread>
#include <vector>

#include "base/device_root.h"
#include "base/unique_fd.h"
#include "session/inspector.h"
#include "session/peer_directory.h"
#include "session/unix_socket.h"
#include "support/session_flood.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// today.exe in a device of its own, until destruction.
class RunningToday {
public:
    explicit RunningToday(const std::string& name)
    {
        root_ = fs::temp_directory_path() / ("session-flood-" + std::to_string(getpid()) + "-" + name);
        fs::create_directories(root_ / "Windows");
        setenv(ce::kDeviceRootVariable, root_.c_str(), 1);
        setenv("CE_DISPLAY", "headless", 1);
        fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        fs::copy_file(bin / "today.exe", root_ / "Windows" / "today.exe", fs::copy_options::overwrite_existing);
        fs::path program = root_ / "Windows" / "today.exe";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The screen itself, without the supervisor today.exe otherwise starts it
        // under, so that its pid and memory are the screen's.
        char screen[] = "--screen";
        char* arguments[] = {const_cast<char*>(program.c_str()), screen, nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ce::session::Inspector inspector(2s);
        for (int i = 0; pid_ > 0 && i < 200; ++i) {
            if (inspector.WaitIdle(pid_)) {
                ready_ = true;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
    ~RunningToday()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

private:
    fs::path root_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

double ResidentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_DeclaredFrames(benchmark::State& state)
{
    const int peers = static_cast<int>(state.range(0));
    RunningToday today("declared-" + std::to_string(peers));
    if (!today.Ready()) {
        state.SkipWithError("the Today screen did not start");
        return;
    }
    double before = 0, waiting = 0, after = 0;
    // A 16 MB find request: its length, its operation byte and as much of
    // the rest as the socket takes at once.
    std::vector<std::uint8_t> start(64 * 1024, 0);
    const std::uint32_t declared = 16u << 20;
    std::memcpy(start.data(), &declared, sizeof(declared));
    start[4] = static_cast<std::uint8_t>(ce::session::Op::FindWindow);
    for (auto _ : state) {
        before = ResidentMegabytes(today.Pid());
        auto began = std::chrono::steady_clock::now();
        for (int round = 0; round < 3; ++round) {
            std::vector<ce::UniqueFd> sockets(static_cast<std::size_t>(peers));
            for (auto& socket : sockets)
                if (ce::session::ConnectTo(ce::session::SocketPath(today.Pid()), socket) ==
                    ce::session::ConnectResult::Connected)
                    ::send(socket.Get(), start.data(), start.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // The most it holds while they wait (within the program's 2 s bound).
            for (int i = 0; i < 10; ++i) {
                std::this_thread::sleep_for(100ms);
                waiting = std::max(waiting, ResidentMegabytes(today.Pid()));
            }
        }
        std::this_thread::sleep_for(1s);
        after = ResidentMegabytes(today.Pid());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_waiting_MB"] = waiting;
    state.counters["rss_after_MB"] = after;
}
BENCHMARK(BM_DeclaredFrames)
    ->Arg(32)
    ->Arg(500)
    ->ArgName("peers")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ListUnderFlood(benchmark::State& state)
{
    RunningToday today("list");
    if (!today.Ready()) {
        state.SkipWithError("the Today screen did not start");
        return;
    }
    testing_support::SilentFlood flood(ce::session::SocketPath(today.Pid()), 40, 4);
    if (!flood.WaitConnections(40, 10s)) {
        state.SkipWithError("the flood did not connect");
        return;
    }
    ce::session::Inspector inspector;
    int lists = 0, named = 0;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - began < 10s) {
            auto processes = inspector.Processes();
            ++lists;
            named += std::any_of(processes.begin(), processes.end(),
                                 [&today](const auto& process) { return process.pid == today.Pid(); });
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    state.counters["lists"] = lists;
    state.counters["named_percent"] = lists ? 100.0 * named / lists : 0;
    state.counters["ms_per_list"] = lists ? 10'000.0 / lists : 0;
}
BENCHMARK(BM_ListUnderFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
