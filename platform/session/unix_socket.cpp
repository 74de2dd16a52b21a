/*
 * Carries length-prefixed frames over Unix stream sockets, and sets up both the listening and the
 * connecting end. The sockets are non-blocking: sending and receiving try the call first and poll
 * only when it would block, up to a deadline fixed by the caller. That deadline is a point in
 * time, so the header and payload of one frame share it rather than each getting a fresh
 * allowance. Results tell a closed peer from a timeout and from other failures.
 */
#include "session/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace ce::session {

namespace {

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address)
{
    const std::string& text = path.native();
    address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminator, which the zeroed address supplies. A NUL inside
    // the path would end it early and name a different file.
    if (text.empty() || text.size() >= sizeof(address.sun_path) || text.find('\0') != std::string::npos)
        return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

// Waits for the socket to become ready until the deadline; with idle, in
// short slices that call it in between.
IoResult WaitReady(int socket, short events, Clock::time_point deadline, void (*idle)())
{
    for (;;) {
        auto now = Clock::now();
        if (now >= deadline)
            return IoResult::TimedOut;
        // The cast rounds down, so 1 is added: with 0.4 ms left, poll gets 1 rather than 0 and
        // does not spin until the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        // With an idle callback a slice lasts at most 10 ms; without one the 60-second cap keeps
        // the value within an int, and the loop simply waits again.
        int timeout = static_cast<int>(std::min<long long>(left, idle ? 10 : 60'000));
        pollfd entry{socket, events, 0};
        int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return IoResult::Failed;
        if (ready > 0)
            return IoResult::Done;
        if (idle)
            idle();
    }
}

IoResult SendAll(int socket, const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, where the default SIGPIPE would
        // end the process.
        ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (IoResult waited = WaitReady(socket, POLLOUT, deadline, nullptr); waited != IoResult::Done)
                return waited;
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
    return IoResult::Done;
}

IoResult ReceiveAll(int socket, std::uint8_t* data, std::size_t size, Clock::time_point deadline, void (*idle)())
{
    while (size > 0) {
        ssize_t got = ::recv(socket, data, size, MSG_DONTWAIT);
        if (got > 0) {
            data += got;
            size -= static_cast<std::size_t>(got);
            continue;
        }
        // Zero bytes means the peer closed its end, even if part of the data has already arrived.
        if (got == 0)
            return IoResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (IoResult waited = WaitReady(socket, POLLIN, deadline, idle); waited != IoResult::Done)
                return waited;
            continue;
        }
        return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
    return IoResult::Done;
}

} // namespace

UniqueFd ListenAt(const std::filesystem::path& path)
{
    // The socket is made under a hidden temporary name, so "a" is first bound as ".a.new" in the
    // same folder, where a rename can replace the final name in one step.
    auto temporary = path.parent_path() / ("." + path.filename().string() + ".new");
    sockaddr_un address;
    if (!MakeAddress(temporary, address) || !MakeAddress(path, address))
        return {};
    // Both paths had to fit, but the second check left the final path in the address; bind needs
    // the temporary one.
    MakeAddress(temporary, address);
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return {};
    ::unlink(temporary.c_str());
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return {};
    // Permissions and listening come before the rename, so whoever finds the final name finds a
    // socket that is restricted to its owner and already accepts connections.
    if (::chmod(temporary.c_str(), 0600) != 0 || ::listen(socket.Get(), 64) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return {};
    }
    return socket;
}

ConnectResult ConnectTo(const std::filesystem::path& path, UniqueFd& socket)
{
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return ConnectResult::Failed;
    socket = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return ConnectResult::Failed;
    int result;
    do
        result = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return ConnectResult::Connected;
    // Saved before the socket is closed, since closing may change errno.
    int error = errno;
    socket.Reset();
    if (error == ENOENT)
        return ConnectResult::Missing;
    // A non-blocking connect to a Unix socket gives EAGAIN when the listener's backlog is full, so
    // the peer exists but is behind.
    if (error == EAGAIN)
        return ConnectResult::Busy;
    return error == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed;
}

std::optional<pid_t> SameUserPeer(int socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The kernel supplies these credentials, not the peer's own messages.
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return std::nullopt;
    if (credentials.uid != ::geteuid() || credentials.pid <= 0)
        return std::nullopt;
    return credentials.pid;
}

std::vector<std::uint8_t> MakeFrame(const std::vector<std::uint8_t>& payload)
{
    // The length is in host byte order, which suits two ends on one machine, and does not count
    // itself: a 5-byte payload makes a 9-byte frame.
    auto length = static_cast<std::uint32_t>(payload.size());
    std::vector<std::uint8_t> frame(sizeof(length) + payload.size());
    std::memcpy(frame.data(), &length, sizeof(length));
    std::copy(payload.begin(), payload.end(), frame.begin() + sizeof(length));
    return frame;
}

IoResult SendFrame(int socket, const std::vector<std::uint8_t>& payload, Clock::time_point deadline)
{
    if (payload.size() > kMaxFrame)
        return IoResult::Failed;
    // One send for the whole frame, so that the peer finds the request whole
    // as soon as it finds any of it.
    const std::vector<std::uint8_t> frame = MakeFrame(payload);
    return SendAll(socket, frame.data(), frame.size(), deadline);
}

IoResult ReceiveFrame(int socket, std::vector<std::uint8_t>& payload, Clock::time_point deadline, void (*idle)(),
                      std::uint32_t most)
{
    payload.clear();
    std::uint8_t header[4];
    if (IoResult result = ReceiveAll(socket, header, sizeof(header), deadline, idle); result != IoResult::Done)
        return result;
    std::uint32_t length;
    std::memcpy(&length, header, sizeof(length));
    // The caller's limit can lower kMaxFrame but not raise it, and an oversized length is refused
    // before any payload is read.
    if (length > std::min(most, kMaxFrame))
        return IoResult::Failed;
    // Memory grows only as data arrives, not on the word of the header: 150,000 bytes come as
    // 65,536, 65,536 and 18,928. A length of zero skips the loop and succeeds with an empty
    // payload.
    constexpr std::size_t kSlice = 64 * 1024;
    while (payload.size() < length) {
        std::size_t had = payload.size();
        std::size_t count = std::min<std::size_t>(kSlice, length - had);
        payload.resize(had + count);
        if (IoResult result = ReceiveAll(socket, payload.data() + had, count, deadline, idle);
            result != IoResult::Done) {
            // A partial payload is dropped, so the caller sees either a whole frame or none.
            payload.clear();
            return result;
        }
    }
    return IoResult::Done;
}

} // namespace ce::session
