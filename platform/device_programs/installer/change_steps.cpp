#include "device_programs/installer/change_steps.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/unique_fd.h"

namespace ce::installer {

void BeforeChange(std::string_view what)
{
    // One count for the life of the installer's process.
    static unsigned long step = 0;
    ++step;
    if (const char* trace = std::getenv(kTraceVariable); trace != nullptr && *trace != '\0') {
        UniqueFd file(open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        const std::string line = std::to_string(step) + " " + std::string(what) + "\n";
        if (file.Valid() && write(file.Get(), line.data(), line.size()) < 0) {
            // A trace that cannot be written only loses its line.
        }
    }
    if (const char* killAt = std::getenv(kKillAtVariable); killAt != nullptr && *killAt != '\0') {
        if (std::strtoul(killAt, nullptr, 10) == step)
            kill(getpid(), SIGKILL);
    }
}

} // namespace ce::installer
