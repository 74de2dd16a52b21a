/*
 * Counts links, IPv4 addresses and IPv4 routes of the main table by sending three rtnetlink dump
 * requests over one socket, one after the other. Each request is built in the same storage, and a
 * callback adds to its counter for every matching message. The first failure ends the run with its
 * errno value, so counts then holds only what was gathered up to that point.
 */
#include "network/ip_config_counts.h"

#include <sys/socket.h>

#include <array>

#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include "network/netlink_socket.h"

namespace ce::net {

namespace {

// Room for a header and the largest of the family headers used here.
using RequestStorage = std::array<std::byte, MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(ifinfomsg))>;

// Clears the storage, so that header fields not set afterwards are zero, and returns the family
// header for the caller to fill. This overwrites the previous request, so its exchange must be
// over by then.
template <class Header>
Header* PutDumpRequest(RequestStorage& storage, std::uint16_t type)
{
    static_assert(MNL_ALIGN(sizeof(Header)) <= MNL_ALIGN(sizeof(ifinfomsg)));
    storage = {};
    nlmsghdr* request = mnl_nlmsg_put_header(storage.data());
    request->nlmsg_type = type;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    return static_cast<Header*>(mnl_nlmsg_put_extra_header(request, sizeof(Header)));
}

nlmsghdr* RequestOf(RequestStorage& storage)
{
    return reinterpret_cast<nlmsghdr*>(storage.data());
}

// The route's table: the attribute when present, since the header field
// holds only eight bits.
std::uint32_t RouteTable(const nlmsghdr* message, const rtmsg& route)
{
    // Table 1000 does not fit in rtm_table, so the header's value stands only until an RTA_TABLE
    // attribute replaces it.
    std::uint32_t table = route.rtm_table;
    mnl_attr_parse(
        message, sizeof(rtmsg),
        [](const nlattr* attribute, void* data) {
            if (mnl_attr_get_type(attribute) == RTA_TABLE && mnl_attr_validate(attribute, MNL_TYPE_U32) == 0) {
                *static_cast<std::uint32_t*>(data) = mnl_attr_get_u32(attribute);
            }
            return MNL_CB_OK;
        },
        &table);
    return table;
}

} // namespace

int CountIpConfig(IpConfigCounts& counts)
{
    int error = 0;
    auto socket = NetlinkSocket::Open(NETLINK_ROUTE, error);
    if (!socket) {
        return error;
    }
    RequestStorage storage;
    // A failed open returns before this, leaving the caller's counts as they were.
    counts = {};

    PutDumpRequest<ifinfomsg>(storage, RTM_GETLINK)->ifi_family = AF_UNSPEC;
    auto countLink = [&](const nlmsghdr* message) {
        counts.interfaces += message->nlmsg_type == RTM_NEWLINK;
        return true;
    };
    if (int failed = socket->Exchange(RequestOf(storage), countLink); failed != 0) {
        return failed;
    }

    PutDumpRequest<ifaddrmsg>(storage, RTM_GETADDR)->ifa_family = AF_INET;
    auto countAddress = [&](const nlmsghdr* message) {
        if (message->nlmsg_type == RTM_NEWADDR && mnl_nlmsg_get_payload_len(message) >= sizeof(ifaddrmsg)) {
            counts.addresses += static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(message))->ifa_family == AF_INET;
        }
        return true;
    };
    if (int failed = socket->Exchange(RequestOf(storage), countAddress); failed != 0) {
        return failed;
    }

    PutDumpRequest<rtmsg>(storage, RTM_GETROUTE)->rtm_family = AF_INET;
    auto countRoute = [&](const nlmsghdr* message) {
        if (message->nlmsg_type == RTM_NEWROUTE && mnl_nlmsg_get_payload_len(message) >= sizeof(rtmsg)) {
            const auto& route = *static_cast<const rtmsg*>(mnl_nlmsg_get_payload(message));
            // The dump can also bring routes of other tables, such as the local one, so they are
            // sifted out here.
            counts.routes += route.rtm_family == AF_INET && RouteTable(message, route) == RT_TABLE_MAIN;
        }
        return true;
    };
    return socket->Exchange(RequestOf(storage), countRoute);
}

} // namespace ce::net
