#include "registry/write_turn.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/unique_fd.h"

namespace ce::registry {

// A robust, priority-inheriting mutex hands itself over to the first of the
// waiters of equal priority on unlock, and to the next one when its owner
// dies, so the turn neither starves anyone nor outlives a crash.
struct WriteTurn::Shared {
    static constexpr std::uint32_t kMagic = 0x4e525554; // "TURN"
    // Open compares both fields with its own values, so a file with other content or another
    // layout of this struct is refused before its mutex is used.
    std::uint32_t magic;
    std::uint32_t size;
    pthread_mutex_t mutex;
};

namespace {

Error TurnFailure(LONG code, const std::filesystem::path& file, std::string_view what, int error)
{
    std::string line = "registry: ";
    line += file.string();
    line += ": ";
    line += what;
    if (error != 0) {
        line += ": ";
        line += std::strerror(error);
    }
    return Failure(code, std::move(line));
}

// The mapping outlives the descriptor, so callers may close fd as soon as this returns.
WriteTurn::Shared* Map(int fd)
{
    void* at = mmap(nullptr, sizeof(WriteTurn::Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return at == MAP_FAILED ? nullptr : static_cast<WriteTurn::Shared*>(at);
}

// Writes a complete turn file under a temporary name and links it into
// place, so no process ever maps a half-made one.
Expected<void> Make(const std::filesystem::path& file)
{
    std::string pattern = (file.parent_path() / ".registry-turn-XXXXXX").string();
    UniqueFd fd(mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd)
        return TurnFailure(ERROR_CANTOPEN, file, "cannot make the writers' turn", errno);
    struct Unlink {
        std::string path;
        ~Unlink() { unlink(path.c_str()); }
    } fresh{pattern};
    if (ftruncate(fd.Get(), sizeof(WriteTurn::Shared)) != 0)
        return TurnFailure(ERROR_CANTWRITE, file, "cannot make the writers' turn", errno);
    WriteTurn::Shared* shared = Map(fd.Get());
    if (shared == nullptr)
        return TurnFailure(ERROR_CANTOPEN, file, "cannot map the writers' turn", errno);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    const int made = pthread_mutex_init(&shared->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    shared->size = sizeof(WriteTurn::Shared);
    shared->magic = WriteTurn::Shared::kMagic;
    munmap(shared, sizeof(WriteTurn::Shared));
    if (made != 0)
        return TurnFailure(ERROR_CANTOPEN, file, "cannot make the writers' turn", made);
    if (fsync(fd.Get()) != 0)
        return TurnFailure(ERROR_CANTWRITE, file, "cannot flush the writers' turn", errno);
    if (link(pattern.c_str(), file.c_str()) != 0 && errno != EEXIST)
        return TurnFailure(ERROR_CANTOPEN, file, "cannot make the writers' turn", errno);
    return Done();
}

} // namespace

void WriteTurn::Unmapper::operator()(Shared* shared) const noexcept
{
    munmap(shared, sizeof(Shared));
}

Expected<WriteTurn> WriteTurn::Open(const std::filesystem::path& database)
{
    std::filesystem::path file = database;
    file += "-turn";
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(open(file.c_str(), kFlags));
    if (!fd && errno == ENOENT) {
        if (auto made = Make(file); !made)
            return made.error();
        fd = UniqueFd(open(file.c_str(), kFlags));
    }
    if (!fd)
        return TurnFailure(ERROR_CANTOPEN, file, "cannot open the writers' turn", errno);
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0)
        return TurnFailure(ERROR_CANTOPEN, file, "cannot open the writers' turn", errno);
    if (!S_ISREG(status.st_mode))
        return TurnFailure(ERROR_CANTOPEN, file, "not a regular file", 0);
    if (status.st_size != static_cast<off_t>(sizeof(Shared)))
        return TurnFailure(ERROR_BADDB, file, "not a writers' turn file", 0);
    std::unique_ptr<Shared, Unmapper> shared(Map(fd.Get()));
    if (!shared)
        return TurnFailure(ERROR_CANTOPEN, file, "cannot map the writers' turn", errno);
    if (shared->magic != Shared::kMagic || shared->size != sizeof(Shared))
        return TurnFailure(ERROR_BADDB, file, "not a writers' turn file", 0);
    WriteTurn turn(std::move(shared));
    turn.file_ = std::move(file);
    return turn;
}

// The source is left with null, so only one of the two objects unlocks.
WriteTurn::Held::Held(Held&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}

// Must run on the thread that took the turn, because only the owner can unlock a robust mutex.
WriteTurn::Held::~Held()
{
    if (mutex_ != nullptr)
        pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex_));
}

namespace {

timespec DeadlineOn(clockid_t clock, std::chrono::milliseconds wait)
{
    timespec deadline{};
    clock_gettime(clock, &deadline);
    const auto total = std::chrono::nanoseconds(wait).count() + deadline.tv_nsec;
    deadline.tv_sec += static_cast<time_t>(total / 1000000000);
    deadline.tv_nsec = static_cast<long>(total % 1000000000);
    return deadline;
}

} // namespace

Expected<WriteTurn::Held> WriteTurn::Take(std::chrono::milliseconds wait)
{
    // The wait is measured on the monotonic clock, so a step of the wall
    // clock neither ends it early nor stretches it; a kernel whose
    // priority-inheriting waits know only the real-time clock refuses that
    // with EINVAL, and gets the real-time deadline instead.
    pthread_mutex_t* mutex = &shared_->mutex;
    timespec deadline = DeadlineOn(CLOCK_MONOTONIC, wait);
    int taken = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
    if (taken == EINVAL) {
        deadline = DeadlineOn(CLOCK_REALTIME, wait);
        taken = pthread_mutex_timedlock(mutex, &deadline);
    }
    switch (taken) {
    case 0:
        return Held(mutex);
    case EOWNERDEAD:
        // The last writer died inside its turn; SQLite rolls its transaction
        // back, so the turn itself is all that needs mending.
        pthread_mutex_consistent(mutex);
        return Held(mutex);
    case ETIMEDOUT:
        return TurnFailure(ERROR_TIMEOUT, file_, "another writer holds the registry", 0);
    default:
        return TurnFailure(ERROR_BADDB, file_, "cannot take the writers' turn", taken);
    }
}

} // namespace ce::registry
