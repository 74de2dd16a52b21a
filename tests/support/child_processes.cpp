/*
 * Ends and observes processes through signals, waitpid and /proc. Direct children are reaped with
 * waitpid; members of a session may belong to another parent, so they are found by scanning /proc
 * and count as gone once they are zombies. Both ways of ending send SIGTERM, poll for the grace
 * and then turn to SIGKILL. What /proc shows is a snapshot: a process may end or fork right after
 * it was read.
 */
#include "support/child_processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or the bound passes.
bool Within(std::chrono::milliseconds bound, const std::function<bool()>& condition)
{
    // The condition is tested before the clock, so it is tried at least once even with a bound of
    // zero.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

struct ProcessStat {
    char state = 0;
    long session = 0;
};

// A process's state and session from /proc; nothing once it is gone.
std::optional<ProcessStat> ReadStat(const std::filesystem::path& folder)
{
    std::ifstream stat(folder / "stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // The name in parentheses may hold anything; the fields follow the last ')'.
    const auto end = line.rfind(')');
    if (end == std::string::npos)
        return std::nullopt;
    // For "12 (a) b) S 1 12 12" the rest is " S 1 12 12": state S, parent 1, group 12, session 12.
    std::istringstream fields(line.substr(end + 1));
    ProcessStat read;
    long parent = 0, group = 0;
    if (!(fields >> read.state >> parent >> group >> read.session))
        return std::nullopt;
    return read;
}

// True when the scan found nobody to signal. After signalling members it returns false, even if
// they die at once; a later call has to confirm it.
bool Signal(pid_t session, int signal)
{
    const std::vector<pid_t> members = SessionMembers(session);
    for (pid_t member : members)
        ::kill(member, signal);
    return members.empty();
}

} // namespace

void EndWithTest(pid_t test)
{
    // The death signal covers only a parent that ends after prctl, so the parent is checked
    // afterwards; the other order would leave a gap. `test` must be the pid from before the fork.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
        _exit(127);
}

bool EndChild(pid_t pid, std::chrono::milliseconds grace)
{
    // To kill, 0 means the caller's own process group and -1 nearly every process.
    if (pid <= 0)
        return true;
    // waitpid gives 0 while the child runs. ECHILD means there is no such child left to wait for,
    // which counts as ended.
    auto reaped = [pid] {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    };
    ::kill(pid, SIGTERM);
    if (Within(grace, reaped))
        return true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

bool EndSession(pid_t session, std::chrono::milliseconds grace)
{
    if (session <= 0 || Signal(session, SIGTERM))
        return true;
    if (Within(grace, [session] { return SessionMembers(session).empty(); }))
        return true;
    // Signals anew on each poll, which also catches members forked since the last scan.
    return Within(5s, [session] { return Signal(session, SIGKILL); });
}

std::vector<pid_t> SessionMembers(pid_t session)
{
    std::vector<pid_t> members;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A zombie has ended; only its reaping is left.
        auto stat = ReadStat(entry.path());
        if (stat && stat->session == session && stat->state != 'Z')
            members.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return members;
}

bool Running(pid_t pid)
{
    if (pid <= 0)
        return false;
    auto stat = ReadStat("/proc/" + std::to_string(pid));
    return stat && stat->state != 'Z';
}

bool Stopped(pid_t pid)
{
    auto stat = ReadStat("/proc/" + std::to_string(pid));
    return stat && stat->state == 'T';
}

std::vector<pid_t> ProcessesRunning(const std::filesystem::path& program)
{
    std::vector<pid_t> running;
    std::error_code error;
    // The exe links hold resolved absolute paths, so the program's path is resolved before
    // comparing.
    const std::filesystem::path file = std::filesystem::weakly_canonical(program, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A zombie's program can no longer be read.
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) == file && !unreadable)
            running.push_back(static_cast<pid_t>(std::stol(name)));
    }
    std::sort(running.begin(), running.end());
    return running;
}

} // namespace testing_support
