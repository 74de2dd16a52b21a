/*
 * Carries length-prefixed frames between processes of one machine over Unix stream sockets. A
 * server gets its socket from Listen and a client from ConnectTo; both build the address with
 * SocketAddress, which must outlive the bind or connect that uses it. SendFrame and ReceiveFrame
 * then work on SendAll and ReceiveAll, which try the transfer first and wait in WaitReady only
 * when the kernel would block. One absolute deadline covers a whole frame. After a failed or
 * timed-out frame the stream may stand in the middle of it, so the connection cannot carry
 * another.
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
#include <cstdio>
#include <cstring>
#include <string>

namespace ce::session {

namespace {

namespace fs = std::filesystem;

// A path of exactly this length still fits, because the zeroed address supplies the terminator.
constexpr std::size_t kAddressRoom = sizeof(sockaddr_un::sun_path) - 1; // the terminator takes one

// The error comes in as a value, since errno could change while the text is built. Callers that
// also compute a path for the message save errno first for the same reason.
std::string Reason(const char* what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// A socket's name as bind and connect take it. A path that fits is used as
// it is; a longer one is reached through its folder, opened, by the
// descriptor's name in /proc, so that a device root of any length works.
// Nothing depends on the working directory, which another thread may
// change at any time.
class SocketAddress {
public:
    // `folder` is the path's folder when the caller has it open already.
    // False, with the error and a line that says why, when the path cannot
    // be named.
    bool Make(const std::filesystem::path& path, int folder = -1, std::string* why = nullptr)
    {
        const std::string& text = path.native();
        // Clearing everything lets one object be used for several paths, and the zeros end the
        // name that is copied in below without a terminator.
        address_ = {};
        address_.sun_family = AF_UNIX;
        ownFolder_.Reset();
        throughProc_ = false;
        error_ = 0;
        // A zero byte would end the name early and so bind or reach a different file; as the first
        // byte it would select Linux's abstract namespace instead of the file system.
        if (text.empty() || text.find('\0') != std::string::npos)
            return Fail(EINVAL, why, "no socket can have the name " + text);
        if (text.size() <= kAddressRoom) {
            std::memcpy(address_.sun_path, text.data(), text.size());
            return true;
        }
        if (folder < 0) {
            // Kept as a member because the /proc name works only while this descriptor is open.
            // O_PATH is enough, as the folder serves just to look up names.
            ownFolder_ = UniqueFd(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!ownFolder_) {
                const int error = errno;
                return Fail(error, why, Reason("cannot open the folder", path.parent_path(), error));
            }
            folder = ownFolder_.Get();
        }
        // /proc/self/fd holds the descriptors of the whole process, which
        // every thread shares.
        const std::string name = path.filename().string();
        // With descriptor 5 the prefix "/proc/self/fd/5/" takes 16 bytes, so 91 of the 107 are
        // left for the file name. The folder's own length no longer counts.
        const std::string shorter = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
        if (shorter.size() > kAddressRoom)
            return Fail(ENAMETOOLONG, why, "the socket name " + name + " is too long for a socket address");
        std::memcpy(address_.sun_path, shorter.data(), shorter.size());
        throughProc_ = true;
        return true;
    }

    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t Size() const { return sizeof(address_); }
    // Whether the name goes through /proc, which must be mounted for it.
    bool ThroughProc() const { return throughProc_; }
    int Error() const { return error_; }

private:
    // Returns false so that Make can record the error, fill in the optional reason and leave in
    // one statement.
    bool Fail(int error, std::string* why, std::string reason)
    {
        error_ = error;
        if (why)
            *why = std::move(reason);
        return false;
    }

    sockaddr_un address_{};
    UniqueFd ownFolder_;
    bool throughProc_ = false;
    int error_ = 0;
};

// Why a bind or connect by a /proc name failed: /proc missing says more
// than the error it caused.
std::string BindReason(const SocketAddress& address, const std::filesystem::path& path, int error)
{
    struct stat info {};
    // ENOENT by itself could also mean that something else in the path is gone, so /proc is looked
    // at before it is blamed. That stat may change errno, which is harmless because the error was
    // passed by value.
    if (address.ThroughProc() && error == ENOENT && ::stat("/proc/self/fd", &info) != 0)
        return "the path " + path.string() + " is " + std::to_string(path.native().size()) +
               " bytes, longer than a socket address holds (" + std::to_string(kAddressRoom) +
               "), and /proc is not mounted to reach it by a shorter name";
    return Reason("cannot bind", path, error);
}

// Waits for the socket to become ready until the deadline; with idle, in
// short slices that call it in between.
IoResult WaitReady(int socket, short events, Clock::time_point deadline, void (*idle)())
{
    for (;;) {
        auto now = Clock::now();
        // The deadline is checked before each poll, so one already past gives TimedOut even if the
        // socket is ready. Callers have tried the transfer before they come here.
        if (now >= deadline)
            return IoResult::TimedOut;
        // The cast drops the fraction, and the added millisecond makes up for it: 2.7 ms left
        // becomes 3. Without it, the last part of a millisecond would be spent in polls with a
        // zero timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        // The cap also keeps a far deadline within an int. A slice that ends early just goes round
        // the loop again.
        int timeout = static_cast<int>(std::min<long long>(left, idle ? 10 : 60'000));
        pollfd entry{socket, events, 0};
        int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return IoResult::Failed;
        // A hang-up or socket error counts as ready too; the caller's next send or receive finds
        // out which it was.
        if (ready > 0)
            return IoResult::Done;
        // Reached when a slice ran out or a signal broke the poll. The time idle takes counts
        // against the deadline, which is read again at the top.
        if (idle)
            idle();
    }
}

IoResult SendAll(int socket, const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into EPIPE instead of a SIGPIPE that could end the
        // process. MSG_DONTWAIT keeps the deadline in force even on a blocking socket. The kernel
        // may accept only part of the data, hence the loop.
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
        // The peer closed its end. The result is the same between frames and in the middle of one,
        // so a caller cannot tell a clean end from a cut-off frame.
        if (got == 0)
            return IoResult::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // On a timeout the bytes received so far have already left the socket, so a later call
            // cannot start this read over.
            if (IoResult waited = WaitReady(socket, POLLIN, deadline, idle); waited != IoResult::Done)
                return waited;
            continue;
        }
        return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
    return IoResult::Done;
}

} // namespace

Expected<UniqueFd> Listen(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    // The temporary name is 5 bytes longer than the final one. A final path of 103 bytes therefore
    // binds through /proc at 108, while ConnectTo reaches it directly.
    const std::string temporaryName = "." + name + ".new";
    const fs::path bound = path.parent_path() / temporaryName;
    // Every step works in the one folder opened here.
    UniqueFd folder(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        const int error = errno;
        return Failure(Reason("cannot open the folder", path.parent_path(), error));
    }
    SocketAddress address;
    std::string failure;
    if (!address.Make(bound, folder.Get(), &failure))
        return Failure(std::move(failure));
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) {
        const char* why = std::strerror(errno);
        return Failure(std::string("no socket: ") + why);
    }
    ::unlinkat(folder.Get(), temporaryName.c_str(), 0);
    // The name must be free, as bind does not replace a file; that is why one left by an earlier
    // run is unlinked just before.
    if (::bind(socket.Get(), address.Get(), address.Size()) != 0)
        return Failure(BindReason(address, bound, errno));
    // The mode is set before listen and rename, so the socket accepts nobody until it is private.
    // The rename replaces an old socket at the final name in one step, and the listening socket
    // stays reachable because it belongs to the file, not to the name.
    if (::fchmodat(folder.Get(), temporaryName.c_str(), 0600, 0) != 0)
        failure = Reason("cannot make private", bound, errno);
    else if (::listen(socket.Get(), 64) != 0)
        failure = Reason("cannot listen on", bound, errno);
    else if (::renameat(folder.Get(), temporaryName.c_str(), folder.Get(), name.c_str()) != 0)
        failure = Reason("cannot move the socket to", path, errno);
    // From the bind on, a failure leaves the temporary file behind, so these three steps share one
    // cleanup. Earlier failures return directly.
    if (!failure.empty()) {
        ::unlinkat(folder.Get(), temporaryName.c_str(), 0);
        return Failure(std::move(failure));
    }
    return socket;
}

ConnectResult ConnectTo(const std::filesystem::path& path, UniqueFd& socket)
{
    // The caller's socket is open on return only for Connected; the other results leave it empty.
    socket.Reset();
    SocketAddress address;
    // A long path whose folder does not exist fails here already, and counts as Missing just like
    // an absent socket file.
    if (!address.Make(path))
        return address.Error() == ENOENT ? ConnectResult::Missing : ConnectResult::Failed;
    socket = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket)
        return ConnectResult::Failed;
    int result;
    do
        result = ::connect(socket.Get(), address.Get(), address.Size());
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return ConnectResult::Connected;
    // Saved before Reset, because closing the descriptor may overwrite errno.
    int error = errno;
    socket.Reset();
    if (error == ENOENT)
        return ConnectResult::Missing;
    // A non-blocking connect on a Unix socket gives EAGAIN when the backlog is full, so the caller
    // may try again later.
    if (error == EAGAIN)
        return ConnectResult::Busy;
    return error == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed;
}

// The kernel recorded these credentials when the connection was made, or at listen for a client
// asking about its server. They do not follow a descriptor later handed to another process.
std::optional<pid_t> SameUserPeer(int socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return std::nullopt;
    if (credentials.uid != ::geteuid() || credentials.pid <= 0)
        return std::nullopt;
    return credentials.pid;
}

std::vector<std::uint8_t> MakeFrame(const std::vector<std::uint8_t>& payload)
{
    // The length is in the machine's own byte order, which suffices between processes on one
    // machine. A 3-byte payload gives a 7-byte frame. The cast does not check the size; SendFrame
    // does so before calling.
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
    // Refused before anything is allocated for the body, which stays unread in the socket.
    if (length > std::min(most, kMaxFrame))
        return IoResult::Failed;
    constexpr std::size_t kSlice = 64 * 1024;
    while (payload.size() < length) {
        std::size_t had = payload.size();
        // A length of 150000 is read as 65536, 65536 and 18928 bytes. A length of 0 skips the loop
        // and gives Done with an empty payload.
        std::size_t count = std::min<std::size_t>(kSlice, length - had);
        payload.resize(had + count);
        if (IoResult result = ReceiveAll(socket, payload.data() + had, count, deadline, idle);
            result != IoResult::Done) {
            // A partial payload is dropped, so the caller sees either the whole frame or nothing.
            payload.clear();
            return result;
        }
    }
    return IoResult::Done;
}

} // namespace ce::session
