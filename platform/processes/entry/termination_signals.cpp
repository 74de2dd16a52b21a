#include "processes/entry/termination_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "base/unique_fd.h"

namespace ce::processes {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// The write end the handler reports on; -1 until installed.
std::atomic<int> reportFd{-1};
std::atomic<bool> arrived{false};
std::atomic<void (*)()> cleanup{nullptr};

void RestoreDefault(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// Who sent the signal being handled, while it is.
std::atomic<pid_t> firstSender{0};
std::atomic<int> firstSignal{0};

// A parent's death signal comes again each time the child passes to another
// thread of the dying parent, and once more when it passes on from the
// process: the same signal from the same sender repeated, not a second
// request.
bool RepeatsTheFirst(int signal, const siginfo_t* info)
{
    return info != nullptr && info->si_pid != 0 && info->si_pid == firstSender.load() && signal == firstSignal.load();
}

// Only async-signal-safe calls here.
void OnTerminationSignal(int signal, siginfo_t* info, void*)
{
    int savedErrno = errno;
    if (arrived.load() && RepeatsTheFirst(signal, info)) {
        errno = savedErrno;
        return;
    }
    if (arrived.exchange(true) || reportFd.load() < 0) {
        RestoreDefault(signal);
        ::raise(signal);
    } else {
        firstSender.store(info != nullptr ? info->si_pid : 0);
        firstSignal.store(signal);
        // The parent's death has been heard; no more of it is wanted.
        ::prctl(PR_SET_PDEATHSIG, 0);
        unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] auto written = ::write(reportFd.load(), &number, 1);
    }
    errno = savedErrno;
}

[[noreturn]] void EndBy(int signal)
{
    if (auto leave = cleanup.load())
        leave();
    RestoreDefault(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Unreachable unless the signal is ignored after all.
    ::_exit(128 + signal);
}

void Watch(UniqueFd reports)
{
    for (;;) {
        unsigned char number = 0;
        ssize_t got = ::read(reports.Get(), &number, 1);
        if (got == 1)
            EndBy(number);
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
}

} // namespace

void SetTerminationCleanup(void (*leave)())
{
    cleanup.store(leave);
}

void EndOnTerminationSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        UniqueFd readEnd(ends[0]);
        reportFd.store(ends[1]);
        // A forked child has no watcher; there the signals act as by default.
        ::pthread_atfork(nullptr, nullptr, [] {
            for (int signal : kSignals)
                RestoreDefault(signal);
        });
        std::thread(Watch, std::move(readEnd)).detach();
        struct sigaction action {};
        action.sa_sigaction = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_SIGINFO;
        for (int signal : kSignals) {
            // A signal ignored from the start (a background job, nohup)
            // stays ignored, as it would for any program.
            struct sigaction before {};
            if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

} // namespace ce::processes
