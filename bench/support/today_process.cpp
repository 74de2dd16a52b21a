#include "support/today_process.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

// The screen in a pseudo-terminal that is its controlling terminal, as a
// terminal emulator starts a program; `terminal` gets the emulator's side.
pid_t SpawnInTerminal(const fs::path& program, ce::UniqueFd& terminal)
{
    // Made before the fork: the child of a process with threads calls only
    // what is safe there.
    std::vector<std::string> variables{"CE_DISPLAY=terminal", "TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    for (char** at = environ; *at != nullptr; ++at) {
        const std::string variable = *at;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "CE_DISPLAY" && name != "TERM" && name != "LC_ALL" && name != "CE_TERMINAL" &&
            name != "CE_RUN_COMMAND")
            variables.push_back(variable);
    }
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    char screen[] = "--screen";
    char* arguments[] = {const_cast<char*>(program.c_str()), screen, nullptr};
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    int emulator = -1;
    const pid_t pid = forkpty(&emulator, nullptr, nullptr, &size);
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program.c_str(), arguments, environment.data());
        _exit(127);
    }
    terminal = ce::UniqueFd(emulator);
    return pid;
}

// Reads what the screen draws until the terminal closes, as an emulator
// would, so that the screen never waits for room.
void Drain(int terminal)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
    }
}

} // namespace

TodayProcess::TodayProcess(const std::string& name, bool withItem, Display display)
{
    using namespace std::chrono_literals;
    // A device of its own for each run: the registry of a removed device
    // must not be the one the next run writes to.
    root_ = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()) + "-" + (withItem ? "1" : "0"));
    fs::create_directories(root_ / "Windows");
    setenv(ce::kDeviceRootVariable, root_.c_str(), 1);
    setenv("CE_DISPLAY", "headless", 1);
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    for (const char* file : {"today.exe", "Tallyport.dll"})
        fs::copy_file(bin / file, root_ / "Windows" / file, fs::copy_options::overwrite_existing);
    if (Register(withItem) != ERROR_SUCCESS) {
        problem_ = "cannot register the item";
        return;
    }
    if (display == Display::kTerminal) {
        pid_ = SpawnInTerminal(root_ / "Windows" / "today.exe", terminal_);
        if (terminal_)
            drain_ = std::thread(Drain, terminal_.Get());
    } else {
        pid_ = Spawn(root_ / "Windows" / "today.exe");
    }
    if (pid_ < 0) {
        problem_ = "cannot start the Today screen";
        return;
    }
    ce::session::Inspector inspector;
    for (int i = 0; i < 100; ++i) {
        if (inspector.WaitIdle(pid_))
            return;
        std::this_thread::sleep_for(50ms);
    }
    problem_ = "the Today screen did not start";
}

TodayProcess::~TodayProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // The screen's end closed the terminal's last other side: the drain
    // reads its end and stops.
    if (drain_.joinable())
        drain_.join();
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
