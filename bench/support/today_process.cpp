/*
 * Sets up a throwaway device folder, registers the Tallyport item in it and runs today.exe from it
 * as a child process. The constructor goes in a fixed order: folder and environment, program
 * files, registry values, spawn, then a wait until the screen is idle. A failed registration,
 * spawn or wait leaves its text in problem_ instead of throwing, so callers check problem() before
 * using pid(). RunTodayBenchmarks enters the private network first, and screens spawned by the
 * benchmarks inherit it.
 */
#include "support/today_process.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <todaycmn.h>
#include <windows.h>

#include "base/device_root.h"
#include "session/inspector.h"
#include "support/netns.h"

namespace bench_support {
namespace {

namespace fs = std::filesystem;

LONG Register(bool withItem)
{
    // The quotation marks are part of the key's name.
    std::u16string path = std::u16string(TODAY_ITEMS_KEY) + u"\\\"Tallyport\"";
    HKEY key;
    LONG status =
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    std::u16string library = u"\\Windows\\Tallyport.dll";
    DWORD type = 4, enabled = withItem ? 1 : 0;
    // REG_SZ data is sized in bytes with its terminator: 22 UTF-16 units here, so (22 + 1) * 2 =
    // 46.
    RegSetValueEx(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                  static_cast<DWORD>((library.size() + 1) * 2));
    RegSetValueEx(key, u"Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), 4);
    status = RegSetValueEx(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), 4);
    RegCloseKey(key);
    return status;
}

// Started with a clean signal mask and its output discarded.
pid_t Spawn(const fs::path& program)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag posix_spawn ignores the mask set above and the child inherits the
    // caller's.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // The screen itself, without the supervisor today.exe otherwise starts it
    // under, so that its pid and memory are the screen's.
    char screen[] = "--screen";
    char* arguments[] = {const_cast<char*>(program.c_str()), screen, nullptr};
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns an error number rather than -1, so only 0 means that pid was filled in.
    return spawned == 0 ? pid : -1;
}

} // namespace

TodayProcess::TodayProcess(const std::string& name, bool withItem)
{
    using namespace std::chrono_literals;
    // A device of its own for each run: the registry of a removed device
    // must not be the one the next run writes to.
    root_ = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()) + "-" + (withItem ? "1" : "0"));
    fs::create_directories(root_ / "Windows");
    // Must precede Register and Spawn: the child gets both variables through environ.
    setenv(ce::kDeviceRootVariable, root_.c_str(), 1);
    setenv("CE_DISPLAY", "headless", 1);
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    for (const char* file : {"today.exe", "Tallyport.dll"})
        fs::copy_file(bin / file, root_ / "Windows" / file, fs::copy_options::overwrite_existing);
    if (Register(withItem) != ERROR_SUCCESS) {
        problem_ = "cannot register the item";
        return;
    }
    pid_ = Spawn(root_ / "Windows" / "today.exe");
    if (pid_ < 0) {
        problem_ = "cannot start the Today screen";
        return;
    }
    ce::session::Inspector inspector;
    // Up to 100 tries with 50 ms between them, so a screen that never settles costs at least 5
    // seconds.
    for (int i = 0; i < 100; ++i) {
        if (inspector.WaitIdle(pid_))
            return;
        std::this_thread::sleep_for(50ms);
    }
    problem_ = "the Today screen did not start";
}

TodayProcess::~TodayProcess()
{
    // A pid of -1 passed to kill would signal every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child, and keeps its folder in place until it has exited.
        waitpid(pid_, nullptr, 0);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

int RunTodayBenchmarks(int argc, char** argv, const char* name)
{
    // Removes the flags it recognises from argv, so what remains is reported as unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (auto reason = testing_support::EnterPrivateNetwork()) {
        std::fprintf(stderr, "%s: no private network namespace: %s\n", name, reason->c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

} // namespace bench_support
