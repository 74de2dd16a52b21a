#include "network/inet_socket_dump.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <libmnl/libmnl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>

#include "network/netlink_socket.h"

namespace ce::net {

namespace {

// Linux TCP states as the kernel numbers them (include/net/tcp_states.h).
enum LinuxTcpState : unsigned {
    kEstablished = 1,
    kSynSent,
    kSynRecv,
    kFinWait1,
    kFinWait2,
    kTimeWait,
    kClose,
    kCloseWait,
    kLastAck,
    kListen,
    kClosing,
    kNewSynRecv,
};

// States 1..12; newer kernels also know bound-only sockets (13), which are
// not in any table the MIB describes.
constexpr unsigned kAllMibStates = ((1u << (kNewSynRecv + 1)) - 1) & ~1u;
constexpr unsigned kAllUdpStates = ~0u;

bool IsUnspecified(const __be32 (&address)[4])
{
    return (address[0] | address[1] | address[2] | address[3]) == 0;
}

bool IsV4Mapped(const __be32 (&address)[4])
{
    return address[0] == 0 && address[1] == 0 && address[2] == htonl(0xFFFF);
}

// The kernel tells whether a listening or unconnected IPv6 socket is
// IPV6_V6ONLY; absent the attribute, nothing says it takes IPv4.
bool TakesIpv4(const nlmsghdr* message)
{
    bool v6Only = true;
    auto readAttribute = [](const nlattr* attribute, void* data) {
        if (mnl_attr_get_type(attribute) == INET_DIAG_SKV6ONLY && mnl_attr_validate(attribute, MNL_TYPE_U8) == 0) {
            *static_cast<bool*>(data) = mnl_attr_get_u8(attribute) != 0;
        }
        return MNL_CB_OK;
    };
    mnl_attr_parse(message, sizeof(inet_diag_msg), readAttribute, &v6Only);
    return !v6Only;
}

// Sends one dump request and turns each answer of the wanted family (or
// either, for AF_UNSPEC) into rows.
template <class Row, class MakeRow>
int DumpRequest(NetlinkSocket& socket, nlmsghdr* request, std::uint8_t family, RowStorage<Row>& rows, MakeRow& makeRow)
{
    const auto answerType = request->nlmsg_type;
    // Runs once for each socket of the table, so it reads the header itself
    // and takes an IPv4 socket's face without a call.
    auto visit = [&](const nlmsghdr* message) {
        if (message->nlmsg_type != answerType || message->nlmsg_len < MNL_NLMSG_HDRLEN + sizeof(inet_diag_msg)) {
            return true;
        }
        const auto* socketInfo =
            reinterpret_cast<const inet_diag_msg*>(reinterpret_cast<const std::byte*>(message) + MNL_NLMSG_HDRLEN);
        if (family != AF_UNSPEC && socketInfo->idiag_family != family) {
            return true;
        }
        if (socketInfo->idiag_family == AF_INET) {
            makeRow(*socketInfo, Ipv4Face{socketInfo->id.idiag_src[0], socketInfo->id.idiag_dst[0]}, rows);
        } else if (auto face = Ipv4FaceOf(message, *socketInfo)) {
            makeRow(*socketInfo, *face, rows);
        }
        return true;
    };
    return socket.Exchange(request, visit);
}

template <class Row, class MakeRow>
int DumpFamily(NetlinkSocket& socket, std::uint8_t family, int protocol, unsigned states, RowStorage<Row>& rows,
               MakeRow& makeRow)
{
    std::array<std::byte, MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(inet_diag_req_v2))> storage{};
    nlmsghdr* request = mnl_nlmsg_put_header(storage.data());
    request->nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    auto* query = static_cast<inet_diag_req_v2*>(mnl_nlmsg_put_extra_header(request, sizeof(inet_diag_req_v2)));
    query->sdiag_family = family;
    query->sdiag_protocol = static_cast<__u8>(protocol);
    query->idiag_states = states;
    return DumpRequest(socket, request, family, rows, makeRow);
}

// The older TCP request walks the kernel's tables once for both families,
// where a request per family walks them twice.
template <class Row, class MakeRow>
int DumpTcpBothFamilies(NetlinkSocket& socket, unsigned states, RowStorage<Row>& rows, MakeRow& makeRow)
{
    std::array<std::byte, MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(inet_diag_req))> storage{};
    nlmsghdr* request = mnl_nlmsg_put_header(storage.data());
    request->nlmsg_type = TCPDIAG_GETSOCK;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    auto* query = static_cast<inet_diag_req*>(mnl_nlmsg_put_extra_header(request, sizeof(inet_diag_req)));
    query->idiag_states = states;
    return DumpRequest(socket, request, AF_UNSPEC, rows, makeRow);
}

// The IPv4 faces of the IPv4 and IPv6 sockets. A kernel without IPv6 has
// no IPv6 sockets to show.
template <class Row, class MakeRow>
int DumpInet(int protocol, unsigned states, RowStorage<Row>& rows, MakeRow makeRow)
{
    int error = 0;
    auto socket = NetlinkSocket::Open(NETLINK_SOCK_DIAG, error);
    if (!socket) {
        return error;
    }
    const std::size_t start = rows.Rows().size();
    if (protocol == IPPROTO_TCP) {
        error = DumpTcpBothFamilies(*socket, states, rows, makeRow);
        if (error != EOPNOTSUPP && error != ENOENT && error != EINVAL) {
            return error;
        }
        rows.Truncate(start);
    }
    error = DumpFamily(*socket, AF_INET, protocol, states, rows, makeRow);
    if (error != 0) {
        return error;
    }
    error = DumpFamily(*socket, AF_INET6, protocol, states, rows, makeRow);
    return error == EAFNOSUPPORT ? 0 : error;
}

} // namespace

std::optional<Ipv4Face> Ipv4FaceOf(const nlmsghdr* message, const inet_diag_msg& socketInfo)
{
    const auto& id = socketInfo.id;
    if (socketInfo.idiag_family == AF_INET) {
        return Ipv4Face{id.idiag_src[0], id.idiag_dst[0]};
    }
    if (socketInfo.idiag_family != AF_INET6) {
        return std::nullopt;
    }
    const bool localMapped = IsV4Mapped(id.idiag_src), remoteMapped = IsV4Mapped(id.idiag_dst);
    const bool localAny = IsUnspecified(id.idiag_src), remoteAny = IsUnspecified(id.idiag_dst);
    if ((localMapped || localAny) && (remoteMapped || remoteAny) && (localMapped || remoteMapped)) {
        return Ipv4Face{localMapped ? id.idiag_src[3] : 0, remoteMapped ? id.idiag_dst[3] : 0};
    }
    if (localAny && remoteAny && TakesIpv4(message)) {
        return Ipv4Face{};
    }
    return std::nullopt;
}

DWORD MibTcpState(unsigned linuxState)
{
    // Read once for each socket of a table, so a table rather than a switch.
    static constexpr std::array<DWORD, kNewSynRecv + 1> kMibStates = [] {
        std::array<DWORD, kNewSynRecv + 1> states{};
        states[kEstablished] = MIB_TCP_STATE_ESTAB;
        states[kSynSent] = MIB_TCP_STATE_SYN_SENT;
        states[kSynRecv] = MIB_TCP_STATE_SYN_RCVD;
        states[kFinWait1] = MIB_TCP_STATE_FIN_WAIT1;
        states[kFinWait2] = MIB_TCP_STATE_FIN_WAIT2;
        states[kTimeWait] = MIB_TCP_STATE_TIME_WAIT;
        states[kClose] = MIB_TCP_STATE_CLOSED;
        states[kCloseWait] = MIB_TCP_STATE_CLOSE_WAIT;
        states[kLastAck] = MIB_TCP_STATE_LAST_ACK;
        states[kListen] = MIB_TCP_STATE_LISTEN;
        states[kClosing] = MIB_TCP_STATE_CLOSING;
        states[kNewSynRecv] = MIB_TCP_STATE_SYN_RCVD;
        return states;
    }();
    return linuxState < kMibStates.size() ? kMibStates[linuxState] : 0;
}

int DumpTcpRows(RowStorage<MIB_TCPROW>& rows)
{
    auto makeRow = [](const inet_diag_msg& socketInfo, const Ipv4Face& face, auto& out) {
        DWORD state = MibTcpState(socketInfo.idiag_state);
        if (state == 0) {
            return;
        }
        // The kernel already holds addresses and ports in network order.
        out.Append(MIB_TCPROW{state, face.local, socketInfo.id.idiag_sport, face.remote, socketInfo.id.idiag_dport});
    };
    return DumpInet(IPPROTO_TCP, kAllMibStates, rows, makeRow);
}

int DumpUdpRows(RowStorage<MIB_UDPROW>& rows)
{
    auto makeRow = [](const inet_diag_msg& socketInfo, const Ipv4Face& face, auto& out) {
        out.Append(MIB_UDPROW{face.local, socketInfo.id.idiag_sport});
    };
    return DumpInet(IPPROTO_UDP, kAllUdpStates, rows, makeRow);
}

} // namespace ce::net
