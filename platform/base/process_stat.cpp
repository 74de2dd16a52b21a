/*
 * Opens a process's stat line under /proc, parses the fields after the command name, and judges
 * from the state letter whether the process runs.
 */
#include "base/process_stat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/unique_fd.h"

namespace ce {

std::optional<ProcessStat> ReadProcessStat(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return std::nullopt;
    char text[512];
    ssize_t got;
    // A signal may interrupt the read before any byte arrives; only that failure is tried again.
    do
        got = ::read(file.Get(), text, sizeof text - 1);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    text[got] = '\0';
    // The command's name may hold spaces and parentheses: the fields start
    // after its last closing one.
    const char* fields = std::strrchr(text, ')');
    if (fields == nullptr)
        return std::nullopt;
    ProcessStat stat;
    int parent = 0, group = 0, session = 0, terminal = 0, foreground = 0;
    // The session and the terminal are parsed only to reach the foreground group behind them.
    if (std::sscanf(fields + 1, " %c %d %d %d %d %d", &stat.state, &parent, &group, &session, &terminal, &foreground) !=
        6)
        return std::nullopt;
    stat.parent = parent;
    stat.group = group;
    stat.foregroundGroup = foreground;
    return stat;
}

bool ProcessRuns(pid_t pid)
{
    // The answer is a snapshot: the process may end right after it.
    auto stat = ReadProcessStat(pid);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

} // namespace ce
