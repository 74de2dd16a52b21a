#include "display/terminal_guard.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace ce::display {

namespace {

// Keys with modifiers the old forms cannot tell apart (Ctrl+Tab) are asked
// for as modifyOtherKeys reports where the terminal has them (xterm, tmux
// with extended-keys); a terminal without ignores the request.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[>4;1m\x1b[0m\x1b[2J";
// The screen is cleared before the alternate one is left: where there is
// none (GNU screen by default) the picture would stay under the prompt.
constexpr char kLeave[] = "\x1b[>4;0m\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handlers need, set before the terminal is taken.
std::atomic<int> takenFd{-1};
// Set by a signal that ends the program: the terminal, once given back for
// it, is not taken again while the program winds down.
std::atomic<bool> ending{false};
termios original{};
// The settings this program gave the terminal.
termios taken{};
struct sigaction before[kSignalCount];

// How long the way back waits for a terminal that takes no more bytes.
constexpr int kLeaveBoundMs = 2000;

bool SameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Only async-signal-safe calls: write, poll, tcgetattr and tcsetattr are.
// The whole way back goes out, also to a terminal that is slow to take it,
// so that a program taking the terminal next draws after it. The settings
// go back only while they are still the ones this program set: a shell
// that took the terminal back (its run command killed) has put its own.
void GiveBack()
{
    int fd = takenFd.exchange(-1);
    if (fd < 0)
        return;
    std::size_t left = sizeof kLeave - 1;
    const char* at = kLeave;
    while (left > 0) {
        ssize_t wrote = ::write(fd, at, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EAGAIN) {
            pollfd room{fd, POLLOUT, 0};
            if (::poll(&room, 1, kLeaveBoundMs) > 0)
                continue;
        }
        if (wrote <= 0)
            break;
        at += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    termios now{};
    if (::tcgetattr(fd, &now) == 0 && SameSettings(now, taken))
        ::tcsetattr(fd, TCSANOW, &original);
}

bool Crash(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

void OnSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    ending.store(true);
    GiveBack();
    int index = 0;
    while (index < kSignalCount && kSignals[index] != signal)
        ++index;
    if (index == kSignalCount) {
        errno = savedErrno;
        return;
    }
    const struct sigaction& then = before[index];
    if (then.sa_flags & SA_SIGINFO) {
        if (then.sa_sigaction)
            then.sa_sigaction(signal, info, context);
    } else if (then.sa_handler == SIG_DFL) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(signal, &standard, nullptr);
        // A fault comes again on return and ends the process; other signals
        // are raised again and arrive when the handler returns.
        if (!Crash(signal))
            ::raise(signal);
    } else if (then.sa_handler != SIG_IGN) {
        then.sa_handler(signal);
    }
    errno = savedErrno;
}

void InstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < kSignalCount; ++i) {
            struct sigaction now {};
            if (::sigaction(kSignals[i], nullptr, &now) != 0)
                continue;
            // A signal ignored from the start (nohup) stays ignored.
            if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
                continue;
            before[i] = now;
            struct sigaction action {};
            action.sa_sigaction = OnSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            ::sigaction(kSignals[i], &action, nullptr);
        }
    });
}

} // namespace

TerminalGuard::TerminalGuard(int fd, const termios& settings) : fd_(fd)
{
    original = settings;
    InstallHandlers();
}

TerminalGuard::~TerminalGuard()
{
    Leave();
}

bool TerminalGuard::Enter()
{
    if (Entered())
        return true;
    if (ending.load())
        return false;
    termios raw = original;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    // Ctrl+C still interrupts; Ctrl+Z would stop the program with the
    // terminal taken, so it comes as a key.
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0)
        return false;
    // As the terminal keeps them: what it cannot do is left out.
    if (::tcgetattr(fd_, &taken) != 0)
        taken = raw;
    takenFd.store(fd_);
    if (!Write(kEnter)) {
        Leave();
        return false;
    }
    return true;
}

void TerminalGuard::Leave()
{
    int expected = fd_;
    if (takenFd.load() != expected)
        return;
    GiveBack();
}

void TerminalGuard::Abandon()
{
    int expected = fd_;
    takenFd.compare_exchange_strong(expected, -1);
}

bool TerminalGuard::Entered() const
{
    return takenFd.load() == fd_;
}

bool TerminalGuard::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (!Entered())
            return false;
        ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && errno == EAGAIN) {
            // A slow link: wait until the terminal takes more.
            pollfd room{fd_, POLLOUT, 0};
            ::poll(&room, 1, 100);
            continue;
        }
        if (wrote <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

} // namespace ce::display
