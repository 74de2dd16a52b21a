// One spawned child process, watched until it ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "processes/spawn.h"

#include "windef.h"

namespace ce::processes {

class ChildProcess {
public:
    struct Started {
        std::shared_ptr<ChildProcess> child; // null when nothing started
        int error = 0;                       // then an errno value
    };

    // Spawns the program (spawn.h) from a thread of its own, which then
    // waits for exactly this child and reaps it, so the child never lingers
    // as a zombie and no other child is taken. A child that ends with its
    // spawner is so tied to a thread that outlives it and ends only with the
    // process. Nothing starts when no thread can be made.
    static Started Start(int file, const std::vector<std::string>& arguments, Lifetime lifetime);

    ChildProcess() = default;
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

    pid_t pid_ = -1; // set before Start returns, never after
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    std::optional<DWORD> exitCode_;
    std::optional<DWORD> terminatedWith_;
};

} // namespace ce::processes
