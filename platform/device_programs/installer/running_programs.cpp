/*
 * Matches live processes to installed files by device and inode, asks those it can to close, and
 * polls until none is left or the bound has passed. The installed files become a map from identity
 * to device path, and a single scan of /proc gives the list of programs to wait for. The wait loop
 * only ever shrinks that list, and what remains in it becomes the error text.
 */
#include "device_programs/installer/running_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include "base/text_convert.h"
#include "session/inspector.h"

namespace ce::installer {
namespace {

namespace fs = std::filesystem;

// Device and inode together name one file, so two spellings of a path or two hard links compare
// equal. The ordering makes it usable as a map key.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const Identity&) const = default;
};

struct Running {
    pid_t pid = 0;
    std::u16string program; // the package file it runs
    bool asked = false;
};

// stat follows symbolic links, so a /proc/PID/exe link gives the program file itself. A path that
// is missing or is no regular file gives nothing.
std::optional<Identity> IdentityOf(const fs::path& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The program a process runs, as a file; nothing once it has ended (a
// zombie's program is gone too).
std::optional<Identity> ProgramOf(pid_t pid)
{
    return IdentityOf("/proc/" + std::to_string(pid) + "/exe");
}

std::vector<Running> FindRunning(const std::map<Identity, std::u16string>& files)
{
    std::vector<Running> running;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Processes are the all-digit names in /proc; entries such as "self" or "meminfo" are
        // passed over.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        if (pid == getpid())
            continue;
        // A process can end between the listing and this lookup; it then has no identity and is
        // left out.
        if (const auto program = ProgramOf(pid))
            if (auto file = files.find(*program); file != files.end())
                running.push_back({pid, file->second, false});
    }
    return running;
}

std::string Describe(const Running& program)
{
    return ToUtf8(program.program) + " (process " + std::to_string(program.pid) + ")";
}

} // namespace

Expected<void> CloseRunningPrograms(const std::vector<InstalledFile>& files, std::chrono::milliseconds bound)
{
    std::map<Identity, std::u16string> identities;
    // A file that is not on the disk has no identity and is skipped. Where two paths share one
    // inode, emplace keeps the first device path.
    for (const InstalledFile& file : files)
        if (const auto identity = IdentityOf(file.hostPath))
            identities.emplace(*identity, file.devicePath);
    std::vector<Running> running = FindRunning(identities);
    if (running.empty())
        return Done();

    // Fixed before the session is queried, so the time spent asking counts against the bound.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const ce::session::Inspector inspector(std::min<std::chrono::milliseconds>(bound, std::chrono::seconds(2)));
    std::set<pid_t> inSession;
    for (const auto& process : inspector.Processes())
        inSession.insert(process.pid);
    for (Running& program : running)
        if (inSession.contains(program.pid))
            program.asked = static_cast<bool>(inspector.Close(program.pid));

    for (;;) {
        // The program is looked up again on each round, so a process id reused by another program
        // does not keep the wait going.
        std::erase_if(running, [&](const Running& program) {
            const auto now = ProgramOf(program.pid);
            return !now || !identities.contains(*now);
        });
        // Tested before the deadline, so a program that ended during the last sleep still counts
        // as closed.
        if (running.empty())
            return Done();
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string asked;
    std::string unasked;
    for (const Running& program : running) {
        std::string& list = program.asked ? asked : unasked;
        list += (list.empty() ? "" : ", ") + Describe(program);
    }
    // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2 s.
    const auto seconds = std::to_string((bound.count() + 999) / 1000) + " s";
    std::string why;
    if (!asked.empty())
        why = asked + " did not close within " + seconds + " when asked";
    if (!unasked.empty())
        why += (why.empty() ? "" : "; ") + unasked + " still runs after " + seconds +
               " and cannot be asked to close (it has no window in the desktop session)";
    return Failure(why);
}

} // namespace ce::installer
