#include "network/socket_snapshot.h"

namespace ce::net {

namespace {

thread_local SocketSnapshot<MIB_TCPROW> tcpSnapshot;
thread_local SocketSnapshot<MIB_UDPROW> udpSnapshot;

} // namespace

SocketSnapshot<MIB_TCPROW>& ThreadSnapshot(const MIB_TCPROW*)
{
    return tcpSnapshot;
}

SocketSnapshot<MIB_UDPROW>& ThreadSnapshot(const MIB_UDPROW*)
{
    return udpSnapshot;
}

void ResetSocketSnapshots()
{
    tcpSnapshot = {};
    udpSnapshot = {};
    CloseSocketCountFiles();
}

} // namespace ce::net
