// The netlink answer walker on any part of an answer. The input is the
// sequence number and port the walk expects (two 32-bit words), then the
// part as the kernel would hand it over. The visitor reads each message as
// the platform's own visitors do: the socket, address and route headers, and
// a route's attributes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <libmnl/libmnl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>

#include "network/netlink_socket.h"

namespace {

struct Seen {
    unsigned messages = 0;
    std::uint64_t sum = 0;
};

bool Visit(const nlmsghdr* message, void* context)
{
    auto& seen = *static_cast<Seen*>(context);
    ++seen.messages;
    const std::size_t length = mnl_nlmsg_get_payload_len(message);
    if (message->nlmsg_type == SOCK_DIAG_BY_FAMILY && length >= sizeof(inet_diag_msg)) {
        const auto* socket = static_cast<const inet_diag_msg*>(mnl_nlmsg_get_payload(message));
        seen.sum += socket->idiag_state + socket->id.idiag_src[0] + socket->id.idiag_sport;
    } else if (message->nlmsg_type == RTM_NEWADDR && length >= sizeof(ifaddrmsg)) {
        seen.sum += static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(message))->ifa_family;
    } else if (message->nlmsg_type == RTM_NEWROUTE && length >= sizeof(rtmsg)) {
        std::uint32_t table = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(message))->rtm_table;
        mnl_attr_parse(
            message, sizeof(rtmsg),
            [](const nlattr* attribute, void* data) {
                if (mnl_attr_get_type(attribute) == RTA_TABLE && mnl_attr_validate(attribute, MNL_TYPE_U32) == 0)
                    *static_cast<std::uint32_t*>(data) = mnl_attr_get_u32(attribute);
                return MNL_CB_OK;
            },
            &table);
        seen.sum += table;
    }
    // A visitor may end the walk with an error; the 200th message does.
    return seen.messages < 200;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    std::uint32_t sequence, port;
    std::memcpy(&sequence, data, 4);
    std::memcpy(&port, data + 4, 4);
    // The socket's receive buffer is aligned, as a kernel answer is.
    std::vector<std::uint64_t> buffer((size - 8 + 7) / 8);
    if (size > 8)
        std::memcpy(buffer.data(), data + 8, size - 8);
    Seen seen;
    ce::net::NetlinkSocket::WalkAnswer(std::as_bytes(std::span(buffer)).first(size - 8), sequence, port, Visit, &seen);
    return 0;
}
