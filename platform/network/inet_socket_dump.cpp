#include "network/inet_socket_dump.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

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

template <class Row, class MakeRow>
int DumpInet(int protocol, unsigned states, std::vector<Row>& rows, MakeRow makeRow) {
    int error = 0;
    auto socket = NetlinkSocket::Open(NETLINK_SOCK_DIAG, error);
    if (!socket) {
        return error;
    }
    std::array<std::byte, MNL_ALIGN(sizeof(nlmsghdr)) + MNL_ALIGN(sizeof(inet_diag_req_v2))> storage{};
    nlmsghdr* request = mnl_nlmsg_put_header(storage.data());
    request->nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    auto* query = static_cast<inet_diag_req_v2*>(mnl_nlmsg_put_extra_header(request, sizeof(inet_diag_req_v2)));
    query->sdiag_family = AF_INET;
    query->sdiag_protocol = static_cast<__u8>(protocol);
    query->idiag_states = states;

    auto visit = [&](const nlmsghdr* message) {
        if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            mnl_nlmsg_get_payload_len(message) < sizeof(inet_diag_msg)) {
            return true;
        }
        const auto* socketInfo = static_cast<const inet_diag_msg*>(mnl_nlmsg_get_payload(message));
        if (socketInfo->idiag_family == AF_INET) {
            makeRow(*socketInfo, rows);
        }
        return true;
    };
    return socket->Exchange(request, visit);
}

} // namespace

DWORD MibTcpState(unsigned linuxState) {
    switch (linuxState) {
    case kEstablished: return MIB_TCP_STATE_ESTAB;
    case kSynSent: return MIB_TCP_STATE_SYN_SENT;
    case kSynRecv: return MIB_TCP_STATE_SYN_RCVD;
    case kFinWait1: return MIB_TCP_STATE_FIN_WAIT1;
    case kFinWait2: return MIB_TCP_STATE_FIN_WAIT2;
    case kTimeWait: return MIB_TCP_STATE_TIME_WAIT;
    case kClose: return MIB_TCP_STATE_CLOSED;
    case kCloseWait: return MIB_TCP_STATE_CLOSE_WAIT;
    case kLastAck: return MIB_TCP_STATE_LAST_ACK;
    case kListen: return MIB_TCP_STATE_LISTEN;
    case kClosing: return MIB_TCP_STATE_CLOSING;
    case kNewSynRecv: return MIB_TCP_STATE_SYN_RCVD;
    default: return 0;
    }
}

int DumpTcpRows(std::vector<MIB_TCPROW>& rows) {
    return DumpInet(IPPROTO_TCP, kAllMibStates, rows, [](const inet_diag_msg& socketInfo, auto& out) {
        DWORD state = MibTcpState(socketInfo.idiag_state);
        if (state == 0) {
            return;
        }
        // The kernel already holds addresses and ports in network order.
        out.push_back(MIB_TCPROW{state, socketInfo.id.idiag_src[0], socketInfo.id.idiag_sport,
                                 socketInfo.id.idiag_dst[0], socketInfo.id.idiag_dport});
    });
}

int DumpUdpRows(std::vector<MIB_UDPROW>& rows) {
    return DumpInet(IPPROTO_UDP, kAllUdpStates, rows, [](const inet_diag_msg& socketInfo, auto& out) {
        out.push_back(MIB_UDPROW{socketInfo.id.idiag_src[0], socketInfo.id.idiag_sport});
    });
}

} // namespace ce::net
