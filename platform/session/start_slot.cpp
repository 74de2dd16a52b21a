#include "session/start_slot.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

namespace ce::session {

namespace {

constexpr std::string_view kStartSuffix = ".starting";
// A program's name is cut so that its start file's name fits any file system.
constexpr std::size_t kMostNameBytes = 200;
// More holders than this are not looked for: copies that start together are few.
constexpr std::size_t kMostHolders = 256;
// A slot another copy took between the look and the lock is looked for again.
constexpr int kTakeAttempts = 64;

} // namespace

std::filesystem::path StartFilePath(const std::filesystem::path& runFolder, std::string_view program)
{
    std::string name(program.substr(0, kMostNameBytes));
    if (name.empty())
        name = "program";
    return runFolder / (name + std::string(kStartSuffix));
}

std::vector<SlotHolder> SlotHolders(int file, off_t below)
{
    // A query answers with one lock that conflicts; the ranges on either
    // side of it are asked again, until none is left.
    std::vector<SlotHolder> found;
    std::vector<std::pair<off_t, off_t>> ranges{{0, below}}; // an end below 0 is unbounded
    while (!ranges.empty() && found.size() < kMostHolders) {
        auto [start, end] = ranges.back();
        ranges.pop_back();
        if (end >= 0 && end <= start)
            continue;
        struct flock query {};
        query.l_type = F_WRLCK;
        query.l_whence = SEEK_SET;
        query.l_start = start;
        query.l_len = end < 0 ? 0 : end - start;
        if (::fcntl(file, F_GETLK, &query) != 0 || query.l_type == F_UNLCK)
            continue;
        found.push_back({query.l_pid, query.l_start});
        ranges.emplace_back(start, std::max(query.l_start, start));
        if (query.l_len > 0)
            ranges.emplace_back(query.l_start + query.l_len, end);
    }
    std::sort(found.begin(), found.end(), [](const SlotHolder& a, const SlotHolder& b) { return a.slot < b.slot; });
    return found;
}

std::optional<StartSlot> StartSlot::Take(const std::filesystem::path& startFile)
{
    UniqueFd file(::open(startFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!file)
        return std::nullopt;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return std::nullopt;
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        std::vector<SlotHolder> holders = SlotHolders(file.Get());
        const off_t slot = holders.empty() ? 0 : holders.back().slot + 1;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = slot;
        lock.l_len = 1;
        if (::fcntl(file.Get(), F_SETLK, &lock) == 0)
            return StartSlot(std::move(file), slot);
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return std::nullopt;
    }
    return std::nullopt;
}

void StartSlot::LetGo()
{
    if (!file_)
        return;
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    unlock.l_start = slot_;
    unlock.l_len = 1;
    ::fcntl(file_.Get(), F_SETLK, &unlock);
    ::futimens(file_.Get(), nullptr);
}

} // namespace ce::session
