// The Today screen's idle cost: today.exe runs headless in a private network
// namespace for a few seconds, with no item and with the Tallyport item, and
// its processor time and wake-ups (voluntary context switches of all its
// threads) are counted per second. The item's own timer ticks once a second;
// the screen itself should add nothing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <todaycmn.h>
#include <windows.h>

#include "base/device_root.h"
#include "session/inspector.h"
#include "support/netns.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWindow = 5s;

struct Usage {
    double cpuSeconds = 0;
    long wakeups = 0;
};

Usage UsageOf(pid_t pid)
{
    Usage usage;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    usage.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                usage.wakeups += std::stol(line.substr(line.find(':') + 1));
    }
    return usage;
}

LONG Register(bool withItem)
{
    std::u16string path = std::u16string(TODAY_ITEMS_KEY) + u"\\\"Tallyport\"";
    HKEY key;
    LONG status =
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    std::u16string library = u"\\Windows\\Tallyport.dll";
    DWORD type = 4, enabled = withItem ? 1 : 0;
    RegSetValueEx(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                  static_cast<DWORD>((library.size() + 1) * 2));
    RegSetValueEx(key, u"Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), 4);
    status = RegSetValueEx(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), 4);
    RegCloseKey(key);
    return status;
}

void BM_TodayIdle(benchmark::State& state)
{
    bool withItem = state.range(0) != 0;
    // A device of its own for each run: the registry of a removed device
    // must not be the one the next run writes to.
    fs::path root =
        fs::temp_directory_path() / ("today-idle-" + std::to_string(getpid()) + "-" + std::to_string(state.range(0)));
    fs::create_directories(root / "Windows");
    setenv(ce::kDeviceRootVariable, root.c_str(), 1);
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    for (const char* file : {"today.exe", "Tallyport.dll"})
        fs::copy_file(bin / file, root / "Windows" / file, fs::copy_options::overwrite_existing);
    if (Register(withItem) != ERROR_SUCCESS) {
        state.SkipWithError("cannot register the item");
        return;
    }
    // Started with a clean signal mask and its output discarded.
    fs::path program = root / "Windows" / "today.exe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    setenv("CE_DISPLAY", "headless", 1);
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        state.SkipWithError("cannot start the Today screen");
        return;
    }
    ce::session::Inspector inspector;
    bool started = false;
    for (int i = 0; i < 100 && !(started = static_cast<bool>(inspector.WaitIdle(pid))); ++i)
        std::this_thread::sleep_for(50ms);
    if (!started) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        state.SkipWithError("the Today screen did not start");
        return;
    }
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
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fs::remove_all(root);
}
BENCHMARK(BM_TodayIdle)->Arg(0)->Arg(1)->ArgName("item")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (auto reason = testing_support::EnterPrivateNetwork()) {
        std::fprintf(stderr, "today_idle_bench: no private network namespace: %s\n", reason->c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
