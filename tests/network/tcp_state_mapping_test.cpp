// The kernel's TCP states as the MIB states the tables carry.
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include "iphlpapi.h"
#include "network/inet_socket_dump.h"

namespace {

// The two numberings differ, so a state cannot be passed through: Linux has established as 1 and
// listen as 10, the MIB has 5 and 2. Linux's 12 must become 4, since 12 in the MIB means delete.
TEST(TcpStateMapping, EachLinuxStateMapsToItsMibState)
{
    struct Case {
        unsigned linuxState;
        DWORD mibState; // 0: not reported
    };
    // 0, 13 and 255 lie outside the kernel's states and must give 0.
    const Case cases[] = {
        {0, 0},
        {TCP_ESTABLISHED, MIB_TCP_STATE_ESTAB},
        {TCP_SYN_SENT, MIB_TCP_STATE_SYN_SENT},
        {TCP_SYN_RECV, MIB_TCP_STATE_SYN_RCVD},
        {TCP_FIN_WAIT1, MIB_TCP_STATE_FIN_WAIT1},
        {TCP_FIN_WAIT2, MIB_TCP_STATE_FIN_WAIT2},
        {TCP_TIME_WAIT, MIB_TCP_STATE_TIME_WAIT},
        {TCP_CLOSE, MIB_TCP_STATE_CLOSED},
        {TCP_CLOSE_WAIT, MIB_TCP_STATE_CLOSE_WAIT},
        {TCP_LAST_ACK, MIB_TCP_STATE_LAST_ACK},
        {TCP_LISTEN, MIB_TCP_STATE_LISTEN},
        {TCP_CLOSING, MIB_TCP_STATE_CLOSING},
        {12, MIB_TCP_STATE_SYN_RCVD}, // TCP_NEW_SYN_RECV: a request socket
        {13, 0},
        {255, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ce::net::MibTcpState(c.linuxState), c.mibState) << "Linux state " << c.linuxState;
}

} // namespace
