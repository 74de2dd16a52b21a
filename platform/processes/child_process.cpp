#include "processes/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

namespace ce::processes {
namespace {

// What a child that was taken by another waiter reports.
constexpr DWORD kUnknownExit = 0xFFFFFFFF;

void ReapNow(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
    }
}

} // namespace

ChildProcess::Started ChildProcess::Start(int file, const std::vector<std::string>& arguments, Lifetime lifetime)
{
    auto child = std::make_shared<ChildProcess>();
    std::promise<int> spawnedPromise;
    std::future<int> spawned = spawnedPromise.get_future();
    try {
        // The caller keeps file open until the answer comes.
        std::thread([child, file, arguments, lifetime, answer = std::move(spawnedPromise)]() mutable {
            const Spawned result = Spawn(file, arguments, lifetime);
            child->pid_ = result.pid;
            answer.set_value(result.error);
            if (result.pid > 0)
                child->AwaitEnd();
        }).detach();
    } catch (const std::system_error& failure) {
        return Started{nullptr, failure.code().value()};
    }
    const int error = spawned.get();
    if (child->pid_ < 0)
        return Started{nullptr, error};
    return Started{std::move(child), 0};
}

void ChildProcess::AwaitEnd()
{
    // Wait without reaping first: while the ended child stays a zombie its pid
    // cannot be reused, so Terminate never signals a stranger.
    siginfo_t info{};
    int result;
    while ((result = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT)) == -1 && errno == EINTR) {
    }
    {
        const std::lock_guard lock(mutex_);
        // An exit with status 3 gives 3, Terminate(7) that kills the child gives 7, and a death by
        // SIGSEGV (11) gives 139. A child that exits by itself before the kill lands keeps its own
        // status.
        if (result == -1)
            exitCode_ = kUnknownExit;
        else if (info.si_code == CLD_EXITED)
            exitCode_ = static_cast<DWORD>(info.si_status);
        else if (terminatedWith_ && info.si_status == SIGKILL)
            exitCode_ = *terminatedWith_;
        else
            exitCode_ = 128 + static_cast<DWORD>(info.si_status); // the shells' signal convention
    }
    if (result == 0)
        ReapNow(pid_);
    ended_.notify_all();
}

std::optional<DWORD> ChildProcess::ExitCode() const
{
    const std::lock_guard lock(mutex_);
    return exitCode_;
}

bool ChildProcess::Wait(std::optional<std::chrono::milliseconds> timeout) const
{
    std::unique_lock lock(mutex_);
    const auto hasEnded = [this] { return exitCode_.has_value(); };
    if (!timeout) {
        ended_.wait(lock, hasEnded);
        return true;
    }
    return ended_.wait_for(lock, *timeout, hasEnded);
}

bool ChildProcess::Terminate(DWORD exitCode)
{
    const std::lock_guard lock(mutex_);
    if (exitCode_ || terminatedWith_)
        return false;
    if (kill(pid_, SIGKILL) != 0)
        return false;
    // Set only after kill succeeds, so the first successful call decides the code and later ones
    // return false.
    terminatedWith_ = exitCode;
    return true;
}

} // namespace ce::processes
