/*
 * Adds up a process's processor time and voluntary context switches from the text files under
 * /proc. The first comes from one line for the whole process, the second from a status file per
 * thread.
 */
#include "support/process_usage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace bench_support {

ProcessUsage UsageOf(pid_t pid)
{
    namespace fs = std::filesystem;
    ProcessUsage usage;
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 > text.size())
        return usage;
    // Fields 14 and 15 are the user and system ticks; the name (field 2) may
    // hold spaces, so counting starts after its closing parenthesis.
    std::istringstream fields(text.substr(nameEnd + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    // The remaining text starts at field 3, hence the first index.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    // Ticks become seconds: 250 ticks at 100 per second give 2.5.
    usage.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code error;
    // With the error code, a task directory that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& task : fs::directory_iterator(proc / "task", error)) {
        std::ifstream status(task.path() / "status");
        // Matching at the line's start keeps out the nonvoluntary count, whose name contains this
        // one.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                usage.wakeups += std::stol(line.substr(line.find(':') + 1));
    }
    return usage;
}

} // namespace bench_support
