/*
 * Gets data and name changes onto the disk before reporting success, and returns failures as texts
 * built from errno. WriteNewFile syncs a file's contents, but its new name is sure to last only
 * once SyncPath has run on the folder holding it.
 */
#include "device_programs/installer/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/device_root.h"
#include "base/unique_fd.h"

namespace ce::installer {

std::string Why(const std::filesystem::path& path, int error)
{
    return path.string() + ": " + std::strerror(error);
}

Expected<void> WriteNewFile(const std::filesystem::path& file, std::span<const char> data)
{
    UniqueFd fd(open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return Failure(Why(file, errno));
    std::size_t done = 0;
    int error = 0;
    // write may take part of the data or be interrupted, so the loop goes on from done; a result
    // of 0 becomes ENOSPC so that it cannot spin forever.
    while (done < data.size() && error == 0) {
        const ssize_t wrote = write(fd.Get(), data.data() + done, data.size() - done);
        if (wrote > 0)
            done += static_cast<std::size_t>(wrote);
        else if (wrote == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && fsync(fd.Get()) != 0)
        error = errno;
    // O_EXCL made sure that this call created the file, so unlink deletes nobody else's. The error
    // was saved before, since unlink may change errno.
    if (error != 0) {
        unlink(file.c_str());
        return Failure(Why(file, error));
    }
    return Done();
}

Expected<void> SyncPath(const std::filesystem::path& path)
{
    // The device's top folder is reached through its link when it is one,
    // as every program of the device reaches it; nothing below it is.
    const int follow = path == DeviceRoot() ? 0 : O_NOFOLLOW;
    UniqueFd fd(open(path.c_str(), O_RDONLY | follow | O_CLOEXEC));
    if (!fd)
        return Failure(Why(path, errno));
    if (fsync(fd.Get()) != 0)
        return Failure(Why(path, errno));
    return Done();
}

bool Exists(const std::filesystem::path& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

Expected<void> RemoveIfPresent(const std::filesystem::path& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? Done() : Failure(Why(path, errno));
    const int result = S_ISDIR(status.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    // ENOENT here means it went between the two calls, which counts as removed; a folder with
    // something in it fails.
    if (result != 0 && errno != ENOENT)
        return Failure(Why(path, errno));
    return Done();
}

} // namespace ce::installer
