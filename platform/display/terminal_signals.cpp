/*
 * Turns SIGWINCH and SIGCONT into readiness of one process-wide eventfd. The handler adds 1 to its
 * counter, then passes the signal on to whatever handler was there before. Every TerminalSignals
 * shares that descriptor, so a Take on one empties it for the others too.
 */
#include "display/terminal_signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace ce::display {

namespace {

constexpr int kSignals[] = {SIGWINCH, SIGCONT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

std::atomic<int> reportFd{-1};
struct sigaction before[kSignalCount];

// Only async-signal-safe calls: write is.
void OnSignal(int signal, siginfo_t* info, void* context)
{
    // The interrupted code may be about to read errno, which write or the earlier handler can
    // change.
    const int savedErrno = errno;
    const int fd = reportFd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto wrote = ::write(fd, &one, sizeof one);
    }
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& then = before[i];
        if ((then.sa_flags & SA_SIGINFO) && then.sa_sigaction)
            then.sa_sigaction(signal, info, context);
        else if (!(then.sa_flags & SA_SIGINFO) && then.sa_handler != SIG_DFL && then.sa_handler != SIG_IGN)
            then.sa_handler(signal);
    }
    errno = savedErrno;
}

int InstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0)
            return;
        // Stored before the handlers go in, so that the first signal already finds a descriptor to
        // write to.
        reportFd.store(fd);
        for (int i = 0; i < kSignalCount; ++i) {
            struct sigaction action {};
            action.sa_sigaction = OnSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            ::sigaction(kSignals[i], &action, &before[i]);
        }
    });
    return reportFd.load();
}

} // namespace

TerminalSignals::TerminalSignals() : fd_(InstallHandlers()) {}

bool TerminalSignals::Take()
{
    std::uint64_t count = 0;
    // Reading resets the count: after three signals one call gives true and the next false, as the
    // nonblocking read then fails.
    return fd_ >= 0 && ::read(fd_, &count, sizeof count) == sizeof count && count > 0;
}

} // namespace ce::display
