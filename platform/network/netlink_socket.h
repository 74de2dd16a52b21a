// A netlink socket of one protocol that sends a request and walks the answer.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct nlmsghdr;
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
    int Exchange(nlmsghdr* request, Visit visit, void* context);

    template <class F>
    int Exchange(nlmsghdr* request, F& visitor)
    {
        return Exchange(
            request, [](const nlmsghdr* m, void* c) { return (*static_cast<F*>(c))(m); }, &visitor);
    }

    // Walks one received part of an answer, feeding its messages of the
    // sequence and port to visit. Nothing while more parts are to come; else
    // 0, or the errno value the walk ended with.
    static std::optional<int> WalkAnswer(std::span<const std::byte> part, unsigned sequence, unsigned portId,
                                         Visit visit, void* context);

private:
    struct Closer {
        void operator()(mnl_socket* socket) const;
    };

    explicit NetlinkSocket(mnl_socket* socket);

    std::unique_ptr<mnl_socket, Closer> socket_;
    unsigned portId_ = 0;
    unsigned sequence_ = 0;
    // Dumps come in parts of up to 32 KiB; a larger buffer never truncates one.
    std::vector<std::byte> buffer_;
};

} // namespace ce::net
