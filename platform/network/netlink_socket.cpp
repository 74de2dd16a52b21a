/*
 * Sends netlink requests through libmnl and feeds the answers to a visitor. Open creates and binds
 * the socket, and Exchange numbers the request, sends it and receives part after part into the
 * socket's one buffer until WalkAnswer returns a result. WalkAnswer checks the message lengths in
 * a part before libmnl walks it. Since the buffer is reused, a visitor must not keep message
 * pointers or start another exchange on the same socket.
 */
#include "network/netlink_socket.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <libmnl/libmnl.h>

namespace ce::net {

namespace {

constexpr std::size_t kReceiveBufferBytes = 64 * 1024;

struct VisitContext {
    NetlinkSocket::Visit visit;
    void* context;
};

int RunVisit(const nlmsghdr* message, void* data)
{
    auto* visit = static_cast<VisitContext*>(data);
    return visit->visit(message, visit->context) ? MNL_CB_OK : MNL_CB_ERROR;
}

} // namespace

void NetlinkSocket::Closer::operator()(mnl_socket* socket) const
{
    mnl_socket_close(socket);
}

NetlinkSocket::NetlinkSocket(mnl_socket* socket)
    : socket_(socket), portId_(mnl_socket_get_portid(socket)), buffer_(kReceiveBufferBytes)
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

int NetlinkSocket::Exchange(nlmsghdr* request, Visit visit, void* context)
{
    request->nlmsg_seq = ++sequence_;
    request->nlmsg_pid = 0;
    if (mnl_socket_sendto(socket_.get(), request, request->nlmsg_len) < 0) {
        return errno;
    }
    for (;;) {
        ssize_t received = mnl_socket_recvfrom(socket_.get(), buffer_.data(), buffer_.size());
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        std::span<const std::byte> part(buffer_.data(), static_cast<std::size_t>(received));
        if (auto result = WalkAnswer(part, request->nlmsg_seq, portId_, visit, context)) {
            return *result;
        }
    }
}

std::optional<int> NetlinkSocket::WalkAnswer(std::span<const std::byte> part, unsigned sequence, unsigned portId,
                                             Visit visit, void* context)
{
    // libmnl compares a message's length with what is left as a signed int,
    // so a length of 2^31 or more passes and the walk leaves the buffer. A
    // message never spans two parts: one longer than the rest is damaged.
    for (std::size_t at = 0; part.size() - at >= sizeof(nlmsghdr);) {
        nlmsghdr header;
        std::memcpy(&header, part.data() + at, sizeof(header));
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > part.size() - at) {
            return EBADMSG;
        }
        at += MNL_ALIGN(header.nlmsg_len);
        // Messages start on 4-byte boundaries, so one of length 18 moves at on by 20. The last may
        // lack its padding, which takes at past the end, and the subtraction in the loop condition
        // would then wrap round to a huge number.
        if (at >= part.size()) {
            break;
        }
    }
    VisitContext visitContext{visit, context};
    // Cleared so that a value still 0 after an error shows that no reason was given, and EPROTO
    // stands in for it.
    errno = 0;
    int result = mnl_cb_run(part.data(), part.size(), sequence, portId, RunVisit, &visitContext);
    if (result == MNL_CB_ERROR) {
        return errno != 0 ? errno : EPROTO;
    }
    if (result == MNL_CB_STOP) {
        // The walk met a done message or an acknowledgement without an error.
        return 0;
    }
    return std::nullopt;
}

} // namespace ce::net
