/*
 * Turns a TCP state number into its display text through a range check and a table lookup.
 */
#include "tcpstate.h"

#include <iphlpapi.h>

const WCHAR connectedStateName[] = TEXT("Connected");
const WCHAR listenStateName[] = TEXT("LISTEN");

// Entries must follow the numeric order of the states, without gaps, because the position is the
// state minus 1.
static const LPCWSTR tcpStateNames[] = {
    TEXT("Closed"),       // MIB_TCP_STATE_CLOSED
    listenStateName,      // MIB_TCP_STATE_LISTEN
    TEXT("SYN Sent"),     // MIB_TCP_STATE_SYN_SENT
    TEXT("SYN Recieved"), // MIB_TCP_STATE_SYN_RCVD
    connectedStateName,   // MIB_TCP_STATE_ESTAB
    TEXT("FIN Wait 1"),   // MIB_TCP_STATE_FIN_WAIT1
    TEXT("FIN Wait 2"),   // MIB_TCP_STATE_FIN_WAIT2
    TEXT("Close Wait"),   // MIB_TCP_STATE_CLOSE_WAIT
    TEXT("Closing"),      // MIB_TCP_STATE_CLOSING
    TEXT("Last ACK"),     // MIB_TCP_STATE_LAST_ACK
    TEXT("Time Wait"),    // MIB_TCP_STATE_TIME_WAIT
    TEXT("DELETE"),       // MIB_TCP_STATE_DELETE_TCB
};

LPCWSTR TcpStateName(DWORD state)
{
    if (state < MIB_TCP_STATE_CLOSED || state > MIB_TCP_STATE_DELETE_TCB)
        return NULL;
    // State 5 reads index 4, Connected. Without the check above, state 0 would wrap to a huge
    // index.
    return tcpStateNames[state - MIB_TCP_STATE_CLOSED];
}
