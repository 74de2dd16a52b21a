/*
 * Publishes a process's listing by building a complete replacement beside the target, locking it
 * there and renaming it over the old name. Publish keeps the descriptor open because closing it
 * would drop the lock, and the remembered path and content let a repeated call return early.
 * Withdraw deletes the name before closing, while ForgetAfterFork closes without deleting.
 */
#include "session/published_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ce::session {

namespace {

bool WriteAll(int fd, const std::vector<std::uint8_t>& content)
{
    std::size_t written = 0;
    while (written < content.size()) {
        ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

bool PublishedListing::Publish(const std::filesystem::path& path, const std::vector<std::uint8_t>& content)
{
    if (held_ && path == path_ && content == content_)
        return true;
    auto temporary = path.parent_path() / ("." + path.filename().string() + ".new");
    ::unlink(temporary.c_str());
    // The unlink clears a leftover of an earlier attempt; O_EXCL then makes the open fail if the
    // name exists again.
    UniqueFd file(::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file.Get(), F_SETLK, &lock) != 0 || !WriteAll(file.Get(), content) ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The earlier file's lock goes with its descriptor; the name already
    // shows the new one, locked.
    held_ = std::move(file);
    path_ = path;
    content_ = content;
    return true;
}

void PublishedListing::Withdraw()
{
    if (!held_)
        return;
    ::unlink(path_.c_str());
    held_.Reset();
    content_.clear();
}

void PublishedListing::ForgetAfterFork()
{
    // Closing the inherited descriptor leaves the parent's lock standing, since a record lock
    // belongs to the process that took it.
    held_.Reset();
    content_.clear();
}

} // namespace ce::session
