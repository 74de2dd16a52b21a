#include "display/run_command.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/process_stat.h"

namespace ce::display {

namespace {

// Far more than any chain of programs started from a shell.
constexpr int kMostAncestors = 64;

bool IsAncestor(pid_t pid)
{
    pid_t at = ::getppid();
    for (int step = 0; step < kMostAncestors && at > 1; ++step) {
        if (at == pid)
            return true;
        auto stat = ReadProcessStat(at);
        if (!stat)
            return false;
        at = stat->parent;
    }
    return at == pid;
}

} // namespace

std::optional<RunCommand> RunCommand::Named(const char* named)
{
    if (named == nullptr || *named == '\0')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(named, &end, 10);
    if (errno != 0 || *end != '\0' || pid <= 1 || pid != static_cast<pid_t>(pid))
        return std::nullopt;
    RunCommand command;
    command.pid_ = static_cast<pid_t>(pid);
    // The pidfd first, then the look at the ancestors: an ancestor then has
    // been there since before this process, so the pidfd names it.
    command.process_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, command.pid_, 0)));
    const bool noSuchProcess = !command.process_ && errno == ESRCH;
    if (noSuchProcess || !IsAncestor(command.pid_)) {
        command.process_.Reset();
        command.goneBefore_ = true;
    }
    return command;
}

std::optional<RunCommand> RunCommand::FromEnvironment()
{
    return Named(std::getenv(kRunCommandVariable));
}

bool RunCommand::Gone() const
{
    if (goneBefore_)
        return true;
    if (process_) {
        pollfd ended{process_.Get(), POLLIN, 0};
        return ::poll(&ended, 1, 0) > 0;
    }
    return !ProcessRuns(pid_);
}

bool RunCommand::InForeground() const
{
    if (Gone())
        return false;
    auto stat = ReadProcessStat(pid_);
    // Read while it still runs, so the status was its own.
    return stat && !Gone() && stat->group == stat->foregroundGroup;
}

} // namespace ce::display
