// A netlink socket of one protocol that sends a request and walks the answer.
#pragma once

#include <linux/netlink.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

struct mnl_socket;

namespace ce::net {

class NetlinkSocket {
public:
    // Called for each answer message; returns false (with errno set) to stop
    // the walk with that error.
    using Visit = bool (*)(const nlmsghdr* message, void* context);

    // Opens and binds a socket of the protocol; on failure the errno value
    // lands in error.
    static std::optional<NetlinkSocket> Open(int protocol, int& error);

    // Sends the request (sequence number and port filled in here) and feeds
    // every answer to visit until the kernel ends the answer with a done
    // message or an acknowledgement. Returns 0 or an errno value, including
    // the error the kernel acknowledges with.
    template <class F>
    int Exchange(nlmsghdr* request, F& visitor)
    {
        // The walk is made for each visitor, so that a table dump's visits,
        // one for each socket, cost no call.
        auto walk = [](std::span<const std::byte> part, unsigned sequence, unsigned portId, void* context) {
            return Walk(part, sequence, portId, *static_cast<F*>(context));
        };
        return ExchangeParts(request, walk, &visitor);
    }

    // Walks one received part of an answer, feeding its messages of the
    // sequence and port to visit. Nothing while more parts are to come; else
    // 0, or the errno value the walk ended with.
    static std::optional<int> WalkAnswer(std::span<const std::byte> part, unsigned sequence, unsigned portId,
                                         Visit visit, void* context)
    {
        auto visitor = [&](const nlmsghdr* message) { return visit(message, context); };
        return Walk(part, sequence, portId, visitor);
    }

private:
    using WalkPart = std::optional<int> (*)(std::span<const std::byte> part, unsigned sequence, unsigned portId,
                                            void* context);

    // Sends the request and hands each part of the answer to walk, until
    // one ends the answer.
    int ExchangeParts(nlmsghdr* request, WalkPart walk, void* context);

    template <class F>
    static std::optional<int> Walk(std::span<const std::byte> part, unsigned sequence, unsigned portId, F& visit);

    struct Closer {
        void operator()(mnl_socket* socket) const;
    };

    explicit NetlinkSocket(mnl_socket* socket);

    std::unique_ptr<mnl_socket, Closer> socket_;
    unsigned portId_ = 0;
    unsigned sequence_ = 0;
    // Dumps come in parts of up to 32 KiB; a larger buffer never truncates one.
    // Not cleared: the kernel writes each part before it is read.
    std::unique_ptr<std::byte[]> buffer_;
};

template <class F>
std::optional<int> NetlinkSocket::Walk(std::span<const std::byte> part, unsigned sequence, unsigned portId, F& visit)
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
        at += NLMSG_ALIGN(header.nlmsg_len);
        if (at >= part.size()) {
            break;
        }
    }
    // The checks and control messages of libmnl's walk, written out: a dump
    // part holds some hundred messages, and a call into the library and back
    // for each, and for each of its checks, cost more than the visits.
    errno = 0;
    // A message of this answer carries the sequence and port as they are,
    // which one comparison of the two fields side by side confirms.
    static_assert(offsetof(nlmsghdr, nlmsg_pid) == offsetof(nlmsghdr, nlmsg_seq) + sizeof(std::uint32_t));
    const std::uint32_t ours[2] = {sequence, portId};
    for (std::size_t at = 0; part.size() - at >= sizeof(nlmsghdr);) {
        const auto* message = reinterpret_cast<const nlmsghdr*>(part.data() + at);
        if (std::memcmp(&message->nlmsg_seq, ours, sizeof ours) != 0) {
            if (message->nlmsg_pid != 0 && portId != 0 && message->nlmsg_pid != portId) {
                return ESRCH;
            }
            if (message->nlmsg_seq != 0 && sequence != 0 && message->nlmsg_seq != sequence) {
                return EPROTO;
            }
        }
        if ((message->nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
            return EINTR;
        }
        if (message->nlmsg_type >= NLMSG_MIN_TYPE) {
            if (!visit(message)) {
                return errno != 0 ? errno : EPROTO;
            }
        } else if (message->nlmsg_type == NLMSG_ERROR) {
            // An acknowledgement carries 0; the kernel's errors come negative.
            if (message->nlmsg_len < NLMSG_HDRLEN + sizeof(nlmsgerr)) {
                return EBADMSG;
            }
            int code = 0;
            std::memcpy(&code, part.data() + at + NLMSG_HDRLEN, sizeof code);
            return code < 0 ? static_cast<int>(0u - static_cast<unsigned>(code)) : code;
        } else if (message->nlmsg_type == NLMSG_DONE) {
            return 0;
        }
        const std::size_t step = NLMSG_ALIGN(message->nlmsg_len);
        if (step >= part.size() - at) {
            break;
        }
        at += step;
    }
    return std::nullopt;
}

} // namespace ce::net
