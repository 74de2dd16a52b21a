#include "session/program_start.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "base/clock.h"
#include "base/run_folder.h"
#include "base/unique_fd.h"
#include "session/start_slot.h"

namespace ce::session {

namespace {

std::atomic<std::int64_t> boundMs{kStartWaitBound.count()};

// Without a watch on the start file the waiter looks this often.
constexpr int kUnwatchedLookMs = 5;
// Ancestors are followed this far up at most.
constexpr int kMostAncestors = 64;

struct StartState {
    std::mutex mutex;
    // Shared with a wait under way on another thread, whose descriptor it is.
    std::shared_ptr<StartSlot> slot;
};

StartState& State()
{
    static StartState state;
    return state;
}

std::shared_ptr<StartSlot> CurrentSlot()
{
    StartState& state = State();
    std::lock_guard lock(state.mutex);
    return state.slot;
}

std::optional<pid_t> ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent <= 0)
        return std::nullopt;
    return parent;
}

// The processes this one was started by, parent first.
std::vector<pid_t> Ancestors()
{
    std::vector<pid_t> ancestors;
    std::optional<pid_t> next = ::getppid();
    while (next && *next > 1 && ancestors.size() < kMostAncestors &&
           std::find(ancestors.begin(), ancestors.end(), *next) == ancestors.end()) {
        ancestors.push_back(*next);
        next = ParentOf(*next);
    }
    return ancestors;
}

bool EarlierCopyStarting(const StartSlot& slot, const std::vector<pid_t>& ancestors)
{
    for (const SlotHolder& holder : slot.Earlier())
        if (std::find(ancestors.begin(), ancestors.end(), holder.pid) == ancestors.end())
            return true;
    return false;
}

// Wakes a waiter when the start file is touched or closed by a copy that
// wrote it (a slot let go, a copy ended), and when the platform's clock is
// set or replaced.
class StartWatch {
public:
    explicit StartWatch(int startFile)
        : changes_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), clockChanged_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          clockWatch_([fd = clockChanged_.Get()] {
              std::uint64_t one = 1;
              [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
          })
    {
        const std::string file = "/proc/self/fd/" + std::to_string(startFile);
        if (changes_ && ::inotify_add_watch(changes_.Get(), file.c_str(), IN_ATTRIB | IN_CLOSE_WRITE) < 0)
            changes_.Reset();
    }

    // False once the deadline has passed; true after a change to look at.
    bool WaitUntil(MonotonicTime deadline)
    {
        for (;;) {
            if (MonotonicNow() >= deadline)
                return false;
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(RealDeadline(deadline) - std::chrono::steady_clock::now());
            int timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
            if (!changes_)
                timeout = std::min(timeout, kUnwatchedLookMs);
            pollfd ready[] = {{clockChanged_.Get(), POLLIN, 0}, {changes_.Get(), POLLIN, 0}};
            const int count = ::poll(ready, changes_ ? 2 : 1, timeout);
            if (count < 0 && errno != EINTR)
                return false;
            Drain(clockChanged_);
            if (!changes_ && count == 0)
                return true;
            if (changes_ && (ready[1].revents & POLLIN) != 0) {
                Drain(changes_);
                return true;
            }
        }
    }

private:
    static void Drain(const UniqueFd& fd)
    {
        alignas(inotify_event) char buffer[4096];
        while (fd && ::read(fd.Get(), buffer, sizeof buffer) > 0) {
        }
    }

    UniqueFd changes_;
    UniqueFd clockChanged_;
    ClockWatch clockWatch_;
};

} // namespace

std::chrono::milliseconds StartWaitBound()
{
    return std::chrono::milliseconds(boundMs.load(std::memory_order_relaxed));
}

void SetStartWaitBoundForTesting(std::chrono::milliseconds bound)
{
    boundMs.store(bound.count(), std::memory_order_relaxed);
}

void BeginProgramStart()
{
    if (ProgramStarting())
        return;
    std::optional<std::filesystem::path> folder = PrepareRunFolder();
    if (!folder)
        return;
    std::optional<StartSlot> slot = StartSlot::Take(StartFilePath(*folder, ExecutableName()));
    if (!slot)
        return;
    StartState& state = State();
    std::lock_guard lock(state.mutex);
    state.slot = std::make_shared<StartSlot>(std::move(*slot));
}

void EndProgramStart()
{
    std::shared_ptr<StartSlot> slot;
    {
        StartState& state = State();
        std::lock_guard lock(state.mutex);
        slot = std::move(state.slot);
    }
    if (slot)
        slot->LetGo();
}

bool ProgramStarting()
{
    return CurrentSlot() != nullptr;
}

void LookWhileEarlierCopiesStart(const std::function<bool()>& look)
{
    std::shared_ptr<StartSlot> slot = CurrentSlot();
    if (!slot) {
        look();
        return;
    }
    const MonotonicTime deadline = MonotonicNow() + StartWaitBound();
    StartWatch watch(slot->File());
    const std::vector<pid_t> ancestors = Ancestors();
    for (;;) {
        // Looked at in this order, a copy that published its window and then
        // let its slot go is either still waited for or already seen.
        const bool waiting = EarlierCopyStarting(*slot, ancestors);
        if (look() || !waiting)
            return;
        // At the bound the answer is what a last look finds, as without a wait.
        if (!watch.WaitUntil(deadline)) {
            look();
            return;
        }
    }
}

std::string ExecutableName()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    std::string name = program.filename().string();
    // A running program whose file was replaced still goes by its name.
    constexpr std::string_view kReplaced = " (deleted)";
    if (name.ends_with(kReplaced))
        name.resize(name.size() - kReplaced.size());
    return name;
}

} // namespace ce::session
