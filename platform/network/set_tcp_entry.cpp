// SetTcpEntry: cuts one IPv4 TCP connection through sock_diag's destroy
// request.
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include <libmnl/libmnl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>

#include "iphlpapi.h"
#include "network/error_codes.h"
#include "network/netlink_socket.h"

namespace {

using ce::net::NetlinkSocket;

using RequestStorage = std::array<std::byte, MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(inet_diag_req_v2))>;

// Builds the request in the caller's storage and returns a pointer into it, so the storage must
// outlive the exchange and the next call overwrites the previous request. SetTcpEntry uses it
// twice, for the lookup and for the destroy, which differ in type and id.
nlmsghdr* PutRequest(RequestStorage& storage, std::uint16_t type, const inet_diag_sockid& id)
{
    storage = {};
    nlmsghdr* request = mnl_nlmsg_put_header(storage.data());
    request->nlmsg_type = type;
    // Without a dump flag the request asks for one socket; the acknowledgement makes the kernel
    // answer even when it has nothing else to send.
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    auto* query = static_cast<inet_diag_req_v2*>(mnl_nlmsg_put_extra_header(request, sizeof(inet_diag_req_v2)));
    query->sdiag_family = AF_INET;
    query->sdiag_protocol = IPPROTO_TCP;
    query->idiag_states = ~0u;
    query->id = id;
    return request;
}

// Compares only the IPv4 4-tuple. Cookies are left out because the wanted id carries
// INET_DIAG_NOCOOKIE while the found one carries the socket's own.
bool SameEndpoints(const inet_diag_sockid& a, const inet_diag_sockid& b)
{
    return a.idiag_src[0] == b.idiag_src[0] && a.idiag_sport == b.idiag_sport && a.idiag_dst[0] == b.idiag_dst[0] &&
           a.idiag_dport == b.idiag_dport;
}

DWORD ErrorOf(int error)
{
    // A socket gone between the lookup and the destroy fails its cookie check.
    return error == ESTALE ? ERROR_NOT_FOUND : ce::net::ErrorFromErrno(error);
}

} // namespace

DWORD SetTcpEntry(PMIB_TCPROW row)
{
    // Deleting is the one state change accepted; any other dwState is refused before a socket is
    // opened.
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
    // The row holds ports in network byte order in the low 16 bits, so the cast drops the upper
    // half and no swap is needed: port 80 is 0x5000 on a little-endian machine and stays so.
    wanted.idiag_sport = static_cast<__be16>(row->dwLocalPort);
    wanted.idiag_dst[0] = row->dwRemoteAddr;
    wanted.idiag_dport = static_cast<__be16>(row->dwRemotePort);
    wanted.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    wanted.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    // The kernel's lookup falls back to a listener on the local endpoint, so
    // the socket it finds is checked against the whole 4-tuple, and the
    // destroy then names it by cookie.
    RequestStorage storage;
    bool found = false;
    inet_diag_sockid foundId{};
    auto remember = [&](const nlmsghdr* message) {
        if (message->nlmsg_type == SOCK_DIAG_BY_FAMILY && mnl_nlmsg_get_payload_len(message) >= sizeof(inet_diag_msg)) {
            // The id is copied out because the destroy request needs it after this exchange is
            // over.
            foundId = static_cast<const inet_diag_msg*>(mnl_nlmsg_get_payload(message))->id;
            found = true;
        }
        return true;
    };
    if (int failed = socket->Exchange(PutRequest(storage, SOCK_DIAG_BY_FAMILY, wanted), remember); failed != 0) {
        return ErrorOf(failed);
    }
    if (!found || !SameEndpoints(foundId, wanted)) {
        return ERROR_NOT_FOUND;
    }

    auto ignore = [](const nlmsghdr*) { return true; };
    return ErrorOf(socket->Exchange(PutRequest(storage, SOCK_DESTROY, foundId), ignore));
}
