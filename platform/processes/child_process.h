// One spawned child process, watched until it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "windef.h"

namespace ce::processes {

class ChildProcess {
public:
    // Starts a thread that waits for exactly this child and reaps it, so the
    // child never lingers as a zombie and no other child is taken. Null when
    // no thread can be started; the child is then killed and reaped at once.
    static std::shared_ptr<ChildProcess> Watch(pid_t pid);

    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit code once the child has ended.
    std::optional<DWORD> ExitCode() const;
    // True once the child has ended; waits at most the timeout, or for ever.
    bool Wait(std::optional<std::chrono::milliseconds> timeout) const;
    // Kills a running child; false when it has already ended.
    bool Terminate(DWORD exitCode);

private:
    void AwaitEnd();

    const pid_t pid_;
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    std::optional<DWORD> exitCode_;
    std::optional<DWORD> terminatedWith_;
};

} // namespace ce::processes
