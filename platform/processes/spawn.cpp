#include "processes/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_fd.h"

extern char** environ;

namespace ce::processes {
namespace {

// Between fork and exec only async-signal-safe calls are made: the parent
// may have other threads holding locks that the child cannot see released.
[[noreturn]] void RunChild(int file, char* const* argv, int report, Lifetime lifetime, pid_t spawner)
{
    if (lifetime == Lifetime::EndsWithSpawner) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A spawner gone before the tie was made never sends it.
        if (getppid() != spawner)
            _exit(127);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors the caller opened without close-on-exec stay with it; the
    // program file and the report pipe last until the exec itself.
    int error = 0;
    if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
        error = errno;
    if (error == 0) {
        fexecve(file, argv, environ);
        error = errno;
    }
    // The exec failed: tell the parent why.
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

} // namespace

Spawned Spawn(int file, const std::vector<std::string>& arguments, Lifetime lifetime)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Spawned{-1, errno};
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);

    const pid_t spawner = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        return Spawned{-1, errno};
    if (pid == 0)
        RunChild(file, argv.data(), writing.Get(), lifetime, spawner);
    writing.Reset();

    // The pipe closes at a successful exec; otherwise it carries errno.
    int error = 0;
    ssize_t got;
    do {
        got = read(reading.Get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return Spawned{-1, error};
    }
    return Spawned{pid, 0};
}

} // namespace ce::processes
