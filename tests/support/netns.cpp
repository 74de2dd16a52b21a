#include "support/netns.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace testing_support {

namespace {

std::string Failure(const std::string& what, int error = errno)
{
    return what + ": " + std::strerror(error);
}

// Writes the whole text to a file of /proc; the reason when it fails.
std::optional<std::string> WriteProc(const char* path, const std::string& text)
{
    ce::UniqueFd file(::open(path, O_WRONLY | O_CLOEXEC));
    if (!file)
        return Failure(std::string("open ") + path);
    if (::write(file.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return Failure(std::string("write ") + path);
    return std::nullopt;
}

// A network namespace owned by a new user namespace, in which this process's
// user and group are root. The group map needs setgroups refused first.
std::optional<std::string> EnterOwnUserAndNetwork()
{
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return Failure("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
    if (auto failed = WriteProc("/proc/self/uid_map", "0 " + std::to_string(user) + " 1\n"))
        return failed;
    if (auto failed = WriteProc("/proc/self/setgroups", "deny\n"))
        return failed;
    return WriteProc("/proc/self/gid_map", "0 " + std::to_string(group) + " 1\n");
}

// Brings the new namespace's loopback interface up.
std::optional<std::string> LoopbackUp()
{
    // Opened after the move, so the interface requests reach the new namespace.
    ce::UniqueFd control(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!control)
        return Failure("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(control.Get(), SIOCGIFFLAGS, &request) != 0)
        return Failure("SIOCGIFFLAGS lo");
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(control.Get(), SIOCSIFFLAGS, &request) != 0)
        return Failure("SIOCSIFFLAGS lo");
    return std::nullopt;
}

} // namespace

std::optional<std::string> EnterPrivateNetwork()
{
    // Where the process may make a network namespace itself (root), it
    // stays the user it is.
    if (::unshare(CLONE_NEWNET) != 0) {
        const std::string alone = Failure("unshare(CLONE_NEWNET)");
        if (auto failed = EnterOwnUserAndNetwork())
            return alone + "; " + *failed;
    }
    return LoopbackUp();
}

std::optional<std::string> EnterPrivateNetworkAsOwnUser()
{
    if (auto failed = EnterOwnUserAndNetwork())
        return failed;
    return LoopbackUp();
}

} // namespace testing_support
