/*
 * Keeps a stack of the programs sharing a terminal in a file, and answers from it whether this
 * process may use the terminal. The constructor and destructor rewrite the file under an exclusive
 * lock; the questions in between read it afresh under a shared one, and parsing drops pids that no
 * longer run. Joining or Take notes the join count as this process's turn, which HoldsTurn and
 * WhileInFront compare with the file's. Those looks go through Front, which also keeps a pidfd on
 * the other process in front, so that ChangeFds can report its end.
 */
#include "display/terminal_owners.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/process_stat.h"

namespace ce::display {

namespace {

constexpr char kJoins[] = "joins ";

std::string ReadAll(int fd)
{
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[512];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Bounds the memory a damaged file can take.
        if (text.size() > 65536)
            break;
    }
    return text;
}

struct Stack {
    std::optional<termios> original;
    unsigned long long joins = 0;
    std::vector<pid_t> pids; // running ones, oldest first
};

// A zombie has written all it ever will: it no longer holds the terminal.
Stack Parse(const std::string& text)
{
    Stack stack;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // The first line is the settings' place even when it is blank, as Write ends it with a
        // newline either way.
        if (first) {
            first = false;
            // Settings of another length, from a different termios layout, count as none. The
            // check also keeps the reads at 2 * i inside the line.
            if (line.size() == 2 * sizeof(termios)) {
                termios settings{};
                auto* bytes = reinterpret_cast<unsigned char*>(&settings);
                bool valid = true;
                for (std::size_t i = 0; i < sizeof settings && valid; ++i) {
                    unsigned value = 0;
                    valid = std::sscanf(line.c_str() + 2 * i, "%2x", &value) == 1;
                    bytes[i] = static_cast<unsigned char>(value);
                }
                if (valid)
                    stack.original = settings;
            }
            continue;
        }
        if (line.rfind(kJoins, 0) == 0) {
            stack.joins = std::strtoull(line.c_str() + sizeof kJoins - 1, nullptr, 10);
            continue;
        }
        char* endNumber = nullptr;
        long pid = std::strtol(line.c_str(), &endNumber, 10);
        // As the dead are left out here, the next join or leave also removes them from the file.
        if (endNumber != line.c_str() && ProcessRuns(static_cast<pid_t>(pid)))
            stack.pids.push_back(static_cast<pid_t>(pid));
    }
    return stack;
}

void Write(int fd, const Stack& stack)
{
    std::string text;
    if (stack.original) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&*stack.original);
        char hex[3];
        for (std::size_t i = 0; i < sizeof(termios); ++i) {
            std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
            text += hex;
        }
    }
    text += '\n';
    text += kJoins + std::to_string(stack.joins) + '\n';
    for (pid_t pid : stack.pids)
        text += std::to_string(pid) + '\n';
    // Without this, a stack shorter than the last would leave old pids behind its end.
    if (::ftruncate(fd, 0) != 0)
        return;
    ::lseek(fd, 0, SEEK_SET);
    [[maybe_unused]] auto written = ::write(fd, text.data(), text.size());
}

// The file open and locked, for as long as this lives. Only joining and
// leaving open it for writing, so that looking at it announces nothing.
struct Locked {
    // Closing the descriptor releases the lock. Each open has a flock of its own, even within one
    // process, so joining or leaving from inside a callback that runs under the shared lock would
    // wait for ever.
    UniqueFd fd;
    Locked(const std::filesystem::path& path, int lock)
        : fd(::open(path.c_str(), (lock == LOCK_EX ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600))
    {
        if (fd.Get() >= 0)
            while (::flock(fd.Get(), lock) != 0 && errno == EINTR) {
            }
    }
};

} // namespace

TerminalOwners::TerminalOwners(std::filesystem::path folder, dev_t device, const termios& found)
    : path_(std::move(folder) / ("terminal-" + std::to_string(static_cast<unsigned long long>(device)))),
      original_(found)
{
    {
        // This block ends the lock before the watch is set up, so this process's own join does not
        // show up as a change.
        Locked file(path_, LOCK_EX);
        if (file.fd.Get() < 0)
            return;
        Stack stack = Parse(ReadAll(file.fd.Get()));
        // With others alive, `found` may be what one of them has set, so the saved settings stand.
        // With none alive, the saved ones are out of date.
        if (stack.pids.empty() || !stack.original)
            stack.original = found;
        original_ = *stack.original;
        stack.pids.push_back(::getpid());
        ++stack.joins;
        turn_ = stack.joins;
        Write(file.fd.Get(), stack);
    }
    // Joining and leaving write the file; a program killed ends its pidfd.
    changes_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // A failed watch leaves changes_ empty, which makes NeedsLooking true.
    if (changes_ && ::inotify_add_watch(changes_.Get(), path_.c_str(), IN_MODIFY) < 0)
        changes_.Reset();
}

TerminalOwners::~TerminalOwners()
{
    Locked file(path_, LOCK_EX);
    if (file.fd.Get() < 0)
        return;
    Stack stack = Parse(ReadAll(file.fd.Get()));
    // The join count is not lowered: the programs below can tell by it that someone has been here.
    std::erase(stack.pids, ::getpid());
    Write(file.fd.Get(), stack);
}

// Returns 0 when this process is in front. The pidfd is opened anew only when the front changes,
// so repeated looks cost no further descriptors.
pid_t TerminalOwners::Front(pid_t front)
{
    if (front == ::getpid())
        front = 0;
    if (front != front_) {
        front_ = front;
        frontEnd_.Reset();
        if (front > 0)
            frontEnd_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, front, 0)));
    }
    return front;
}

bool TerminalOwners::InFront()
{
    Locked file(path_, LOCK_SH);
    if (file.fd.Get() < 0)
        return true; // a terminal nobody shares
    Stack stack = Parse(ReadAll(file.fd.Get()));
    return stack.pids.empty() || Front(stack.pids.back()) == 0;
}

bool TerminalOwners::Take(const std::function<bool()>& enter)
{
    Locked file(path_, LOCK_SH);
    if (file.fd.Get() >= 0) {
        Stack stack = Parse(ReadAll(file.fd.Get()));
        if (!stack.pids.empty() && Front(stack.pids.back()) != 0)
            return false;
        if (!enter())
            return false;
        // Still the current count after `enter`, as the lock has kept others from joining. When
        // `enter` fails, the old turn stays as it was.
        turn_ = stack.joins;
        return true;
    }
    return enter();
}

bool TerminalOwners::HoldsTurn()
{
    Locked file(path_, LOCK_SH);
    if (file.fd.Get() < 0)
        return true;
    Stack stack = Parse(ReadAll(file.fd.Get()));
    const bool front = stack.pids.empty() || Front(stack.pids.back()) == 0;
    // With turn_ 3, a program that joins raises the count to 4. Once it leaves, this process is in
    // front again, but 4 is not 3, so it needs Take first.
    return front && stack.joins == turn_;
}

bool TerminalOwners::WhileInFront(const std::function<void()>& write)
{
    // Shared, as only joining and leaving change the stack.
    Locked file(path_, LOCK_SH);
    if (file.fd.Get() >= 0) {
        Stack stack = Parse(ReadAll(file.fd.Get()));
        const bool front = stack.pids.empty() || Front(stack.pids.back()) == 0;
        if (!front || stack.joins != turn_)
            return false;
    }
    write();
    return true;
}

// The descriptors stay owned here, and a look may replace the pidfd, so fetch the list again after
// each look.
std::vector<int> TerminalOwners::ChangeFds() const
{
    std::vector<int> fds;
    if (changes_)
        fds.push_back(changes_.Get());
    if (frontEnd_)
        fds.push_back(frontEnd_.Get());
    return fds;
}

void TerminalOwners::TakeChanges()
{
    // Emptied before looking: a change that comes after the last read makes the descriptor
    // readable again and is not lost. The events themselves do not matter, and the non-blocking
    // read ends the loop once none are left.
    if (changes_) {
        alignas(inotify_event) char events[4096];
        while (::read(changes_.Get(), events, sizeof events) > 0) {
        }
    }
    // The pidfd stays readable once its process has ended: the next look
    // finds another in front and watches that one instead.
    InFront();
}

} // namespace ce::display
