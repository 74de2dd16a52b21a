#include "network/netlink_socket.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <libmnl/libmnl.h>
#include <linux/netlink.h>

namespace ce::net {

namespace {

constexpr std::size_t kReceiveBufferBytes = 64 * 1024;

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
    // Every length is checked before any message is read, so a damaged part
    // is refused whole. A message never spans two parts: one longer than the
    // rest is damaged.
    for (std::size_t at = 0; part.size() - at >= sizeof(nlmsghdr);) {
        nlmsghdr header;
        std::memcpy(&header, part.data() + at, sizeof(header));
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > part.size() - at) {
            return EBADMSG;
        }
        at += MNL_ALIGN(header.nlmsg_len);
        if (at >= part.size()) {
            break;
        }
    }
    // The checks and control messages of libmnl's walk, written out: a dump
    // part holds some hundred messages, and a call into the library and back
    // for each, and for each of its checks, cost more than the visits.
    errno = 0;
    for (std::size_t at = 0; part.size() - at >= sizeof(nlmsghdr);) {
        const auto* message = reinterpret_cast<const nlmsghdr*>(part.data() + at);
        if (message->nlmsg_pid != 0 && portId != 0 && message->nlmsg_pid != portId) {
            return ESRCH;
        }
        if (message->nlmsg_seq != 0 && sequence != 0 && message->nlmsg_seq != sequence) {
            return EPROTO;
        }
        if ((message->nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
            return EINTR;
        }
        if (message->nlmsg_type >= NLMSG_MIN_TYPE) {
            if (!visit(message, context)) {
                return errno != 0 ? errno : EPROTO;
            }
        } else if (message->nlmsg_type == NLMSG_ERROR) {
            // An acknowledgement carries 0; the kernel's errors come negative.
            if (message->nlmsg_len < MNL_NLMSG_HDRLEN + sizeof(nlmsgerr)) {
                return EBADMSG;
            }
            int code = 0;
            std::memcpy(&code, part.data() + at + MNL_NLMSG_HDRLEN, sizeof code);
            return code < 0 ? static_cast<int>(0u - static_cast<unsigned>(code)) : code;
        } else if (message->nlmsg_type == NLMSG_DONE) {
            return 0;
        }
        const std::size_t step = MNL_ALIGN(message->nlmsg_len);
        if (step >= part.size() - at) {
            break;
        }
        at += step;
    }
    return std::nullopt;
}

} // namespace ce::net
