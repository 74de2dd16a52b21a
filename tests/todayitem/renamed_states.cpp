// The core's TCP state names, renamed: a stand-in for core/tcpstate.cpp, so
// that a sink which compares against its own copies of the names counts
// nothing.
#include "tcpstate.h"

#include <iphlpapi.h>

const WCHAR connectedStateName[] = u"Established (renamed)";
const WCHAR listenStateName[] = u"Listening (renamed)";

LPCWSTR TcpStateName(DWORD state)
{
    if (state < MIB_TCP_STATE_CLOSED || state > MIB_TCP_STATE_DELETE_TCB)
        return NULL;
    if (state == MIB_TCP_STATE_LISTEN)
        return listenStateName;
    if (state == MIB_TCP_STATE_ESTAB)
        return connectedStateName;
    return u"LISTEN"; // the usual name of another state: not to be counted as listening
}
