/*
 * Forks a child that mounts a size-limited tmpfs over the folder and reports the result through
 * one pipe. The other pipe carries no data: its closing tells the child to unmount and exit.
 */
#include "small_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace install_tests {

SmallFileSystem::SmallFileSystem(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t files)
{
    const std::string target = folder.string();
    const std::string options =
        "size=" + std::to_string(bytes) + (files != 0 ? ",nr_inodes=" + std::to_string(files) : "") + ",mode=0755";
    int status[2];
    int alive[2];
    // Close-on-exec keeps the pipe ends out of programs the test starts later; a copy held there
    // would delay the end of file the child waits for.
    if (pipe2(status, O_CLOEXEC) != 0 || pipe2(alive, O_CLOEXEC) != 0) {
        why_ = std::strerror(errno);
        return;
    }
    holder_ = fork();
    if (holder_ == 0) {
        // Only system calls from here: the test has other threads.
        close(status[0]);
        // Its own copy of the write end would keep the read below from ever ending.
        close(alive[1]);
        int error = 0;
        if (mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            error = errno;
        while (write(status[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        if (error != 0)
            _exit(1);
        char byte;
        while (read(alive[0], &byte, 1) != 0 && errno == EINTR) {
        }
        umount2(target.c_str(), MNT_DETACH);
        _exit(0);
    }
    close(status[1]);
    close(alive[0]);
    keepAlive_ = alive[1];
    int error = EIO;
    if (holder_ < 0 || read(status[0], &error, sizeof error) != sizeof error)
        error = holder_ < 0 ? errno : EIO;
    close(status[0]);
    mounted_ = error == 0;
    if (!mounted_)
        why_ = "a tmpfs cannot be mounted here: " + std::string(std::strerror(error));
}

SmallFileSystem::~SmallFileSystem()
{
    if (keepAlive_ >= 0)
        close(keepAlive_);
    // Reaps the child, so the unmount has been tried before the destructor returns.
    if (holder_ > 0)
        while (waitpid(holder_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

} // namespace install_tests
