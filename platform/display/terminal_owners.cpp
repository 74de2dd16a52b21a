#include "display/terminal_owners.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace ce::display {

namespace {

bool Alive(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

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
        if (text.size() > 65536)
            break;
    }
    return text;
}

struct Stack {
    std::optional<termios> original;
    std::vector<pid_t> pids; // alive ones, oldest first
};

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
        if (first) {
            first = false;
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
        char* endNumber = nullptr;
        long pid = std::strtol(line.c_str(), &endNumber, 10);
        if (endNumber != line.c_str() && Alive(static_cast<pid_t>(pid)))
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
    for (pid_t pid : stack.pids)
        text += std::to_string(pid) + '\n';
    if (::ftruncate(fd, 0) != 0)
        return;
    ::lseek(fd, 0, SEEK_SET);
    [[maybe_unused]] auto written = ::write(fd, text.data(), text.size());
}

// The file open and locked, for as long as this lives.
struct Locked {
    UniqueFd fd;
    explicit Locked(const std::filesystem::path& path, int lock)
        : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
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
    Locked file(path_, LOCK_EX);
    if (file.fd.Get() < 0)
        return;
    Stack stack = Parse(ReadAll(file.fd.Get()));
    if (stack.pids.empty() || !stack.original)
        stack.original = found;
    original_ = *stack.original;
    stack.pids.push_back(::getpid());
    Write(file.fd.Get(), stack);
}

TerminalOwners::~TerminalOwners()
{
    Locked file(path_, LOCK_EX);
    if (file.fd.Get() < 0)
        return;
    Stack stack = Parse(ReadAll(file.fd.Get()));
    std::erase(stack.pids, ::getpid());
    Write(file.fd.Get(), stack);
}

bool TerminalOwners::InFront() const
{
    Locked file(path_, LOCK_SH);
    if (file.fd.Get() < 0)
        return true; // a terminal nobody shares
    Stack stack = Parse(ReadAll(file.fd.Get()));
    return stack.pids.empty() || stack.pids.back() == ::getpid();
}

bool TerminalOwners::WhileInFront(const std::function<void()>& write) const
{
    // Shared, as only joining and leaving change the stack.
    Locked file(path_, LOCK_SH);
    if (file.fd.Get() >= 0) {
        Stack stack = Parse(ReadAll(file.fd.Get()));
        if (!stack.pids.empty() && stack.pids.back() != ::getpid())
            return false;
    }
    write();
    return true;
}

} // namespace ce::display
