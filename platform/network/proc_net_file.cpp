/*
 * Reads a named file under the /proc net folder whole into a string. The file is held by a small
 * owner that closes it on every way out, and is read in chunks until its end.
 */
#include "network/proc_net_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ce::net {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int OpenNetFile(const char* name)
{
    // /proc/self/net follows the main thread; thread-self follows this one.
    std::string path = std::string("/proc/thread-self/net/") + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOENT alone leads to the second path; another failure, such as EACCES, goes back to the
    // caller.
    if (fd < 0 && errno == ENOENT) {
        path = std::string("/proc/net/") + name;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    return fd;
}

} // namespace

int ReadProcNetFile(const char* name, std::string& text)
{
    FileDescriptor file(OpenNetFile(name));
    if (file.get() < 0) {
        return errno;
    }
    text.clear();
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A failure part way leaves the chunks read so far in text.
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace ce::net
