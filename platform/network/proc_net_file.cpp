#include "network/proc_net_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ce::net {

namespace {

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

// Reads the whole file from where the last read ended.
int ReadToEnd(int file, std::string& text)
{
    text.clear();
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(file, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

// Reads a file written in one piece from its start, where proc makes the
// text anew. A short read is the end: asking again would only have proc
// make the whole text once more to find nothing after it.
int ReadOnePiece(int file, std::string& text)
{
    text.clear();
    char chunk[4096];
    for (;;) {
        ssize_t got = ::pread(file, chunk, sizeof chunk, static_cast<off_t>(text.size()));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.append(chunk, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < sizeof chunk) {
            return 0;
        }
    }
}

} // namespace

int ReadProcNetFile(const char* name, std::string& text)
{
    UniqueFd file(OpenNetFile(name));
    if (!file) {
        return errno;
    }
    return ReadToEnd(file.Get(), text);
}

std::optional<NetNamespace> CurrentNetNamespace()
{
    struct stat status {};
    if (::stat("/proc/thread-self/ns/net", &status) != 0) {
        return std::nullopt;
    }
    return NetNamespace{status.st_dev, status.st_ino};
}

int KeptProcNetFile::Read(const NetNamespace& now, std::string& text)
{
    if (!file_ || !(openedIn_ == now)) {
        file_ = UniqueFd(OpenNetFile(name_));
        if (!file_) {
            return errno;
        }
        openedIn_ = now;
    }
    int error = ReadOnePiece(file_.Get(), text);
    if (error != 0) {
        file_.Reset();
    }
    return error;
}

} // namespace ce::net
