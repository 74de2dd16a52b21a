/*
 * Runs one request at a time over a bound netlink socket: ExchangeParts numbers and sends it, then
 * receives parts into one reused buffer until the walk yields a result.
 */
#include "network/netlink_socket.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include <libmnl/libmnl.h>

namespace ce::net {

namespace {

constexpr std::size_t kReceiveBufferBytes = 64 * 1024;

} // namespace

void NetlinkSocket::Closer::operator()(mnl_socket* socket) const
{
    mnl_socket_close(socket);
}

// Needs a socket already bound, since the bind assigns the port id read here.
NetlinkSocket::NetlinkSocket(mnl_socket* socket)
    : socket_(socket), portId_(mnl_socket_get_portid(socket)),
      buffer_(std::make_unique_for_overwrite<std::byte[]>(kReceiveBufferBytes))
{
    // A sequence that differs between sockets keeps stale answers apart.
    sequence_ = static_cast<unsigned>(std::time(nullptr));
}

std::optional<NetlinkSocket> NetlinkSocket::Open(int protocol, int& error)
{
    mnl_socket* socket = mnl_socket_open2(protocol, SOCK_CLOEXEC);
    if (socket == nullptr) {
        error = errno;
        return std::nullopt;
    }
    if (mnl_socket_bind(socket, 0, MNL_SOCKET_AUTOPID) < 0) {
        // Saved before the close, which may overwrite errno.
        error = errno;
        mnl_socket_close(socket);
        return std::nullopt;
    }
    return NetlinkSocket(socket);
}

int NetlinkSocket::ExchangeParts(nlmsghdr* request, WalkPart walk, void* context)
{
    // After 41 this sends 42, so a leftover part numbered 41 ends the walk with EPROTO.
    request->nlmsg_seq = ++sequence_;
    request->nlmsg_pid = 0;
    if (mnl_socket_sendto(socket_.get(), request, request->nlmsg_len) < 0) {
        return errno;
    }
    for (;;) {
        // Overwrites the previous part, so a visitor must copy what it keeps.
        ssize_t received = mnl_socket_recvfrom(socket_.get(), buffer_.get(), kReceiveBufferBytes);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        std::span<const std::byte> part(buffer_.get(), static_cast<std::size_t>(received));
        // A result holding 0 is success and ends the loop too; only an empty one reads on.
        if (auto result = walk(part, request->nlmsg_seq, portId_, context)) {
            return *result;
        }
    }
}

} // namespace ce::net
