#include "support/child_processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace testing_support {

namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or the bound passes.
bool Within(std::chrono::milliseconds bound, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool GroupGone(pid_t group)
{
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

} // namespace

void EndWithTest(pid_t test)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
        _exit(127);
}

bool EndChild(pid_t pid, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return true;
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

bool EndGroup(pid_t group, std::chrono::milliseconds grace)
{
    if (group <= 0 || GroupGone(group))
        return true;
    ::kill(-group, SIGTERM);
    if (Within(grace, [group] { return GroupGone(group); }))
        return true;
    ::kill(-group, SIGKILL);
    // A killed process leaves the group once its parent, or init, reaps it.
    return Within(5s, [group] { return GroupGone(group); });
}

} // namespace testing_support
