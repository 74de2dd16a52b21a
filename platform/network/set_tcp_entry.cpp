// SetTcpEntry: cuts one IPv4 TCP connection through sock_diag's destroy
// request, whether its socket is IPv4 or an IPv6 one carrying IPv4.
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>

#include <libmnl/libmnl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>

#include "iphlpapi.h"
#include "network/error_codes.h"
#include "network/inet_socket_dump.h"
#include "network/netlink_socket.h"

namespace {

using ce::net::NetlinkSocket;

using RequestStorage = std::array<std::byte, MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(inet_diag_req_v2))>;

nlmsghdr* PutRequest(RequestStorage& storage, std::uint16_t type, std::uint8_t family, const inet_diag_sockid& id)
{
    storage = {};
    nlmsghdr* request = mnl_nlmsg_put_header(storage.data());
    request->nlmsg_type = type;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    auto* query = static_cast<inet_diag_req_v2*>(mnl_nlmsg_put_extra_header(request, sizeof(inet_diag_req_v2)));
    query->sdiag_family = family;
    query->sdiag_protocol = IPPROTO_TCP;
    query->idiag_states = ~0u;
    query->id = id;
    return request;
}

// The socket the kernel found, as its answer names it.
struct FoundSocket {
    std::uint8_t family = AF_UNSPEC;
    inet_diag_sockid id{};
    std::optional<ce::net::Ipv4Face> face;
};

bool IsTheRow(const FoundSocket& found, const MIB_TCPROW& row)
{
    return found.face && found.face->local == row.dwLocalAddr && found.face->remote == row.dwRemoteAddr &&
           found.id.idiag_sport == static_cast<__be16>(row.dwLocalPort) &&
           found.id.idiag_dport == static_cast<__be16>(row.dwRemotePort);
}

DWORD ErrorOf(int error)
{
    // A socket gone between the lookup and the destroy fails its cookie check.
    return error == ESTALE ? ERROR_NOT_FOUND : ce::net::ErrorFromErrno(error);
}

} // namespace

DWORD SetTcpEntry(PMIB_TCPROW row)
{
    if (row == nullptr || row->dwState != MIB_TCP_STATE_DELETE_TCB) {
        return ERROR_INVALID_PARAMETER;
    }
    int error = 0;
    auto socket = NetlinkSocket::Open(NETLINK_SOCK_DIAG, error);
    if (!socket) {
        return ErrorOf(error);
    }

    inet_diag_sockid wanted{};
    wanted.idiag_src[0] = row->dwLocalAddr;
    wanted.idiag_sport = static_cast<__be16>(row->dwLocalPort);
    wanted.idiag_dst[0] = row->dwRemoteAddr;
    wanted.idiag_dport = static_cast<__be16>(row->dwRemotePort);
    wanted.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    wanted.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    // The IPv4 lookup finds IPv6 sockets carrying IPv4 as well, and then
    // answers in their family with mapped addresses; it also falls back to a
    // listener on the local endpoint. So the socket it finds is checked
    // against the whole 4-tuple as the tables show it, and the destroy names
    // it in its own family, by cookie.
    RequestStorage storage;
    std::optional<FoundSocket> found;
    auto remember = [&](const nlmsghdr* message) {
        if (message->nlmsg_type == SOCK_DIAG_BY_FAMILY && mnl_nlmsg_get_payload_len(message) >= sizeof(inet_diag_msg)) {
            const auto* socketInfo = static_cast<const inet_diag_msg*>(mnl_nlmsg_get_payload(message));
            found = FoundSocket{socketInfo->idiag_family, socketInfo->id, ce::net::Ipv4FaceOf(message, *socketInfo)};
        }
        return true;
    };
    if (int failed = socket->Exchange(PutRequest(storage, SOCK_DIAG_BY_FAMILY, AF_INET, wanted), remember);
        failed != 0) {
        return ErrorOf(failed);
    }
    if (!found || !IsTheRow(*found, *row)) {
        return ERROR_NOT_FOUND;
    }

    auto ignore = [](const nlmsghdr*) { return true; };
    return ErrorOf(socket->Exchange(PutRequest(storage, SOCK_DESTROY, found->family, found->id), ignore));
}
