/*
 * Keeps the screen running as a child process and decides after each end whether to switch off an
 * item, start again or end too. Supervise sets up a page shared with the child and a pipe for
 * signals, then loops: StartScreen forks and runs the same program, and WatchScreen waits for its
 * end while timing the item call marked in the page. The mark is cleared before each start, and
 * blame is read from it only once the child has ended. The signal handler reaches the loop only
 * through the pipe, whose write end it finds in signalReport.
 */
#include "supervisor.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include <todaycmn.h>
#include <windows.h>

#include "base/text_convert.h"
#include "call_bound.h"
#include "item_mark.h"
#include "registrations.h"

extern char** environ;

namespace ce::today {

namespace {

using namespace std::chrono_literals;

constexpr int kPassedSignals[] = {SIGINT, SIGTERM};
// A screen that got the signal passed on and has not ended is killed.
constexpr std::int64_t kEndBoundMs = 5000;
// More starts than this within the window, and the supervisor gives up.
constexpr std::size_t kStartsAllowed = 10;
constexpr std::int64_t kStartWindowMs = 60000;
// Without a pidfd the supervisor looks at the screen this often.
constexpr int kPollMs = 100;

// Write end of the pipe, here because a signal handler can be given no argument of its own. Set
// before the handlers are installed.
std::atomic<int> signalReport{-1};

// Only async-signal-safe calls here.
void OnPassedSignal(int signal)
{
    // write may change errno under the code that the signal interrupted, such as the loop that
    // tests errno after waitid.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = write(signalReport.load(), &number, 1);
    errno = savedErrno;
}

// SIGINT and SIGTERM come to the supervisor through a pipe, except one
// ignored from the start, which stays ignored here and in the screen.
struct PassedSignals {
    UniqueFd reports;
    UniqueFd reportEnd;
    std::array<bool, std::size(kPassedSignals)> ignored{};
};

std::optional<PassedSignals> CatchPassedSignals()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return std::nullopt;
    PassedSignals passed{UniqueFd(ends[0]), UniqueFd(ends[1]), {}};
    signalReport.store(passed.reportEnd.Get());
    for (std::size_t i = 0; i < std::size(kPassedSignals); ++i) {
        struct sigaction before {};
        // Asked first without changing anything: once a handler is in place, the inherited SIG_IGN
        // can no longer be seen.
        sigaction(kPassedSignals[i], nullptr, &before);
        passed.ignored[i] = before.sa_handler == SIG_IGN;
        if (passed.ignored[i])
            continue;
        struct sigaction action {};
        action.sa_handler = OnPassedSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kPassedSignals[i], &action, nullptr);
    }
    return passed;
}

// Ends the supervisor as the signal ends any program.
[[noreturn]] void EndBy(int signal)
{
    // Whoever waits for the supervisor thus sees a death by signal, not an exit status. SIGKILL
    // cannot be given a disposition, but raise ends the process with it all the same. The _exit is
    // reached only if the signal did not end the process.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// Between fork and exec only async-signal-safe calls: the supervisor has
// the platform's threads, whose locks the child would never see released.
[[noreturn]] void BecomeScreen(const char* program, char* const* argv, const MarkPage& page, pid_t supervisor,
                               const PassedSignals& passed)
{
    if (dup2(page.PageFd(), kMarkPageFd) != kMarkPageFd || dup2(page.WakeFd(), kMarkWakeFd) != kMarkWakeFd)
        _exit(127);
    // Gone with the supervisor, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a supervisor that dies after the prctl. Had it died between
    // fork and prctl, the child would already have another parent, which this test shows.
    if (getppid() != supervisor)
        _exit(127);
    for (std::size_t i = 0; i < std::size(kPassedSignals); ++i) {
        struct sigaction action {};
        // fork copies the supervisor's handler, which would report into the supervisor's own pipe.
        // SIG_IGN, unlike a handler, lasts through execve.
        action.sa_handler = passed.ignored[i] ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(kPassedSignals[i], &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    syscall(SYS_close_range, kMarkWakeFd + 1u, ~0u, CLOSE_RANGE_CLOEXEC);
    execve(program, argv, environ);
    // Reached only when execve failed. The supervisor sees a plain exit and, with no item call
    // marked, returns 127 itself.
    _exit(127);
}

// The strings are built before the fork because allocating is not allowed after it. The result is
// the child's pid, or -1 with errno set, which Supervise prints.
pid_t StartScreen(const std::string& program, const MarkPage& page, const PassedSignals& passed)
{
    std::string option = ToUtf8(kScreenOption);
    char* argv[] = {const_cast<char*>(program.c_str()), option.data(), nullptr};
    std::fflush(nullptr);
    const pid_t supervisor = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        BecomeScreen(program.c_str(), argv, page, supervisor, passed);
    return pid;
}

// The defaults are what WatchScreen returns if waitid itself fails: an exit with status 1, which
// Supervise passes on when no item call is marked.
struct Watched {
    int how = CLD_EXITED; // as waitid says: CLD_EXITED, CLD_KILLED, CLD_DUMPED
    int status = 1;       // the exit status or the signal
    int passedSignal = 0; // a signal the supervisor got and passed on
    bool killedHung = false;
};

// Shortens a poll timeout, in which -1 means no limit: Sooner(-1, 5000) is 5000 and Sooner(5000,
// 100) is 100. The clamp comes before the cast, so a long time cannot overflow int and a negative
// one becomes 0 rather than no limit. A cut to 60000 only makes the loop look again sooner.
int Sooner(int timeout, std::int64_t left)
{
    const int bounded = static_cast<int>(std::clamp<std::int64_t>(left, 0, 60000));
    return timeout < 0 ? bounded : std::min(timeout, bounded);
}

// Waits for the screen to end. A mark that stays set past the bound while
// no message is awaited is a hang: the screen is killed.
Watched WatchScreen(pid_t pid, MarkPage& page, const PassedSignals& passed)
{
    Watched watched;
    UniqueFd process(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    std::int64_t killAt = 0;
    for (;;) {
        // Zeroed each round: with WNOHANG, waitid also returns 0 while the child still runs, and
        // then si_pid stays 0.
        siginfo_t info{};
        const int waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
        if (waited == 0 && info.si_pid == pid) {
            watched.how = info.si_code;
            watched.status = info.si_status;
            return watched;
        }
        if (waited != 0 && errno != EINTR)
            return watched;

        int timeout = -1;
        const std::int64_t now = SteadyMilliseconds();
        // 0 means that no deadline runs. After the SIGKILL it goes back to 0, and the loop only
        // waits for the end to show.
        if (killAt != 0) {
            if (now >= killAt) {
                kill(pid, SIGKILL);
                killAt = 0;
            } else {
                timeout = Sooner(timeout, killAt - now);
            }
        }
        // Once a signal has been passed on, kEndBoundMs alone governs; a screen already killed as
        // hung is not killed again.
        if (!watched.killedHung && watched.passedSignal == 0) {
            if (const auto left = ItemCallTimeLeft(page.Mark(), now)) {
                if (*left == 0) {
                    kill(pid, SIGKILL);
                    watched.killedHung = true;
                } else {
                    timeout = Sooner(timeout, *left);
                }
            } else if (!page.Sleep()) {
                continue; // item code began meanwhile
            }
        }
        if (!process)
            timeout = Sooner(timeout, kPollMs);
        pollfd ready[] = {{passed.reports.Get(), POLLIN, 0}, {page.WakeFd(), POLLIN, 0}, {process.Get(), POLLIN, 0}};
        poll(ready, process ? 3 : 2, timeout);
        page.Awake();
        unsigned char number = 0;
        // The byte is read before passedSignal is tested, so a second Ctrl+C is taken out of the
        // pipe and dropped; left there, it would make each later poll return at once. Only the
        // first signal is passed on and sets the deadline: one at 20000 ms gives killAt 25000.
        if ((ready[0].revents & POLLIN) != 0 && read(passed.reports.Get(), &number, 1) == 1 &&
            watched.passedSignal == 0) {
            watched.passedSignal = number;
            kill(pid, number);
            killAt = SteadyMilliseconds() + kEndBoundMs;
        }
    }
}

// Signals not listed, such as SIGKILL and SIGTERM, count outside an item as an end from outside,
// after which Supervise ends too.
bool IsCrash(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGSYS:
    case SIGTRAP:
        return true;
    }
    return false;
}

std::string SignalName(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

std::string MessageName(UINT message)
{
    static const std::pair<UINT, const char*> names[] = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_SIZE, "WM_SIZE"},
        {WM_PAINT, "WM_PAINT"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_WININICHANGE, "WM_WININICHANGE"},
        {WM_NOTIFY, "WM_NOTIFY"},
        {WM_INITDIALOG, "WM_INITDIALOG"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_TODAYCUSTOM_CLEARCACHE, "WM_TODAYCUSTOM_CLEARCACHE"},
        {WM_TODAYCUSTOM_QUERYREFRESHCACHE, "WM_TODAYCUSTOM_QUERYREFRESHCACHE"},
    };
    for (const auto& [number, name] : names)
        if (number == message)
            return name;
    char text[32];
    std::snprintf(text, sizeof text, "message 0x%04X", message);
    return text;
}

// Where in the item the screen was: "in its start (export 240)".
std::string CallText(const ItemMark& mark)
{
    switch (mark.call) {
    case ItemCall::Load:
        return "while its library loaded";
    case ItemCall::Start:
        return "in its start (export 240)";
    case ItemCall::Message:
        return mark.wholeLibrary != 0 ? "in a window of its library (" + MessageName(mark.message) + ")"
                                      : "in its window's " + MessageName(mark.message);
    case ItemCall::Options:
        return "in its options dialog (export 241)";
    case ItemCall::Unload:
        return "while its library unloaded";
    case ItemCall::None:
        break;
    }
    return "in its code";
}

// How the screen ended inside the item: "crashed (SIGSEGV)".
std::string EndText(const Watched& watched, const ItemMark& mark)
{
    // The order decides the wording. A screen that died of a signal after an exit was marked is
    // told as that exit, even when it was killed as hung; and a hang is told as such, not as the
    // SIGKILL that ended it.
    if (mark.exiting.load() != 0 && watched.how != CLD_EXITED)
        return "ended the Today screen (exit)";
    if (watched.killedHung)
        return "hung (no answer for " + std::to_string(kItemCallBound.count() / 1000) + " s)";
    if (watched.how == CLD_EXITED)
        return "ended the Today screen (exit status " + std::to_string(watched.status) + ")";
    if (IsCrash(watched.status))
        return "crashed (" + SignalName(watched.status) + ")";
    return "ended the Today screen (" + SignalName(watched.status) + ")";
}

// Switches off the item the mark names, one line on standard error for
// each; false when the registry would not.
bool SwitchOffMarkedItem(const Watched& watched, const ItemMark& mark)
{
    const std::string reason = EndText(watched, mark) + " " + CallText(mark);
    // For a whole library the item name is left empty and the library alone says what to switch
    // off, which can be more than one item.
    const std::u16string item = mark.wholeLibrary != 0 ? std::u16string() : std::u16string(mark.item);
    const auto names = SwitchOffForFault(item, mark.library, ToUtf16(reason));
    // With nothing switched off, the same item could take the next screen down too, so the false
    // makes Supervise stop.
    if (names.empty()) {
        const std::string who = mark.wholeLibrary != 0 ? ToUtf8(mark.library) : ToUtf8(mark.item);
        std::fprintf(stderr, "Today: item %s %s and cannot be switched off; the Today screen stops\n", who.c_str(),
                     reason.c_str());
        return false;
    }
    for (const auto& name : names)
        ReportBadItem(name, (reason + "; switched off: tick it in Settings to turn it on again").c_str());
    return true;
}

// False once the screen has been started too often lately.
bool MayStartAgain(std::deque<std::int64_t>& starts)
{
    const std::int64_t now = SteadyMilliseconds();
    // Called after an end, so the times kept are those of the ends. Eleven of them within 60000 ms
    // exceed the 10 allowed; one older than the window no longer counts.
    starts.push_back(now);
    while (!starts.empty() && now - starts.front() > kStartWindowMs)
        starts.pop_front();
    if (starts.size() <= kStartsAllowed)
        return true;
    std::fprintf(stderr, "Today: the Today screen ended %zu times in %lld s; it stops\n", starts.size(),
                 static_cast<long long>(kStartWindowMs / 1000));
    return false;
}

} // namespace

std::optional<int> Supervise()
{
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    auto page = MarkPage::Create();
    if (error || !page)
        return std::nullopt;
    auto passed = CatchPassedSignals();
    if (!passed)
        return std::nullopt;
    std::deque<std::int64_t> starts;
    for (;;) {
        // A mark left by the last screen would put the next one's end down to the wrong item.
        page->Clear();
        const pid_t pid = StartScreen(program, *page, *passed);
        if (pid < 0) {
            std::fprintf(stderr, "Today: the Today screen cannot be started: %s\n", strerror(errno));
            return 1;
        }
        const Watched watched = WatchScreen(pid, *page, *passed);
        // Tested before the mark, so that a screen stopped on request inside an item's code does
        // not get that item switched off.
        if (watched.passedSignal != 0)
            EndBy(watched.passedSignal);
        const ItemMark& mark = page->Mark();
        const bool closing = mark.closing.load() != 0;
        if (mark.runningSince.load() != 0 || watched.killedHung) {
            if (mark.runningSince.load() == 0) {
                // It left the item's code just as it was stopped.
                std::fprintf(stderr, "Today: the Today screen was stopped as it went on; it starts again\n");
            } else if (!SwitchOffMarkedItem(watched, mark)) {
                return 1;
            }
            // The screen was already on its way out, so it is not started again and the end counts
            // as a normal close.
            if (closing)
                return 0;
        } else if (watched.how == CLD_EXITED) {
            return watched.status;
        } else if (!IsCrash(watched.status)) {
            EndBy(watched.status); // ended from outside
        } else {
            std::fprintf(stderr, "Today: the Today screen crashed (%s) outside its items%s\n",
                         SignalName(watched.status).c_str(), closing ? "" : "; it starts again");
            if (closing)
                return 1;
        }
        if (!MayStartAgain(starts))
            return 1;
    }
}

} // namespace ce::today
