/*
 * Holds each mount in a forked child, which mounts, reports 0 or an errno through one pipe, then
 * blocks reading a second pipe until its write end closes. The constructor waits for that report,
 * so the result is settled when it returns. The kernel closes the write end when the parent dies,
 * so the child unmounts then as well.
 */
#include "small_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace install_tests {

namespace {

int MountTmpfs(const char* target, const char* options)
{
    return mount("tmpfs", target, "tmpfs", MS_NOSUID | MS_NODEV, options) == 0 ? 0 : errno;
}

int BindReadOnly(const char* target, const char*)
{
    if (mount(target, target, nullptr, MS_BIND, nullptr) != 0)
        return errno;
    // A bind mount ignores MS_RDONLY when it is first made, so a remount has to add it.
    if (mount(nullptr, target, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // Kept before umount2 can overwrite errno.
        const int error = errno;
        umount2(target, MNT_DETACH);
        return error;
    }
    return 0;
}

} // namespace

SmallFileSystem::SmallFileSystem(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t files)
    : HeldMount(folder,
                "size=" + std::to_string(bytes) + (files != 0 ? ",nr_inodes=" + std::to_string(files) : "") +
                    ",mode=0755",
                MountTmpfs)
{}

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& file) : HeldMount(file, "", BindReadOnly) {}

HeldMount::HeldMount(const std::filesystem::path& folder, const std::string& options,
                     int (*mountAt)(const char* target, const char* options))
{
    // Made before the fork, because building a string allocates memory.
    const std::string target = folder.string();
    int status[2];
    int alive[2];
    if (pipe2(status, O_CLOEXEC) != 0 || pipe2(alive, O_CLOEXEC) != 0) {
        why_ = std::strerror(errno);
        return;
    }
    holder_ = fork();
    if (holder_ == 0) {
        // Only system calls from here: the test has other threads.
        close(status[0]);
        // With its own copy of the write end open, the child would never read end-of-file.
        close(alive[1]);
        const int error = mountAt(target.c_str(), options.c_str());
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
    // EIO stands for a child that ended without reporting: the read then gets 0 bytes instead of a
    // whole int.
    int error = EIO;
    if (holder_ < 0 || read(status[0], &error, sizeof error) != sizeof error)
        error = holder_ < 0 ? errno : EIO;
    close(status[0]);
    mounted_ = error == 0;
    if (!mounted_)
        why_ = "cannot mount here: " + std::string(std::strerror(error));
}

HeldMount::~HeldMount()
{
    // Closing comes before waiting, since a child that holds a mount exits only on this
    // end-of-file.
    if (keepAlive_ >= 0)
        close(keepAlive_);
    if (holder_ > 0)
        while (waitpid(holder_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

} // namespace install_tests
