// What a running process has spent so far: its processor time, and its
// wake-ups (voluntary context switches of all its threads), read from /proc.
#pragma once

#include <sys/types.h>

namespace bench_support {

struct ProcessUsage {
    double cpuSeconds = 0;
    long wakeups = 0;
};

// Nothing spent when the process is gone.
ProcessUsage UsageOf(pid_t pid);

} // namespace bench_support
