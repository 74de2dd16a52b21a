// What the kernel says of a process in /proc/<pid>/stat: the few fields the
// platform reads (its state, its parent, its process group and the
// foreground group of its controlling terminal).
#pragma once

#include <sys/types.h>

#include <optional>

namespace ce {

struct ProcessStat {
    char state = '?'; // R, S, D, T, Z, X, ...
    pid_t parent = 0;
    pid_t group = 0;
    pid_t foregroundGroup = 0; // of its controlling terminal; -1 without one
};

// Nothing once the process is gone (or was never there).
std::optional<ProcessStat> ReadProcessStat(pid_t pid);

// Whether the process runs: there, and neither a zombie nor dead.
bool ProcessRuns(pid_t pid);

} // namespace ce
