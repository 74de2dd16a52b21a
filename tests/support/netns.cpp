/*
 * Moves the caller into a new network namespace and brings up its loopback interface through a
 * short-lived control socket. Each failing step returns its name with the system's error text; an
 * empty result means success.
 */
#include "support/netns.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

std::string Failure(const char* what)
{
    // Reads errno, so it must be called before anything else can change it.
    return std::string(what) + ": " + std::strerror(errno);
}

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::optional<std::string> EnterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        return Failure("unshare(CLONE_NEWNET)");
    }
    // Opened after the move, so the interface requests reach the new namespace.
    Socket control;
    if (control.get() < 0) {
        return Failure("socket");
    }
    ifreq request{};
    // The zeroed structure and the limit of IFNAMSIZ - 1 keep the name terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(control.get(), SIOCGIFFLAGS, &request) != 0) {
        return Failure("SIOCGIFFLAGS lo");
    }
    // Adds to the flags just read, so the others stay set.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(control.get(), SIOCSIFFLAGS, &request) != 0) {
        return Failure("SIOCSIFFLAGS lo");
    }
    return std::nullopt;
}

} // namespace testing_support
