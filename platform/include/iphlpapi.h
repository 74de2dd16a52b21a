// The IP Helper interface: the TCP and UDP endpoint tables and the IP, ICMP,
// TCP and UDP counters. Addresses are IPv4 in network byte order; a port sits
// in network byte order in the low 16 bits of its field.
#pragma once

#include <cstddef>

#include "windef.h"
#include "winerror.h"

#define ANY_SIZE 1

#define MIB_TCP_STATE_CLOSED 1
#define MIB_TCP_STATE_LISTEN 2
#define MIB_TCP_STATE_SYN_SENT 3
#define MIB_TCP_STATE_SYN_RCVD 4
#define MIB_TCP_STATE_ESTAB 5
#define MIB_TCP_STATE_FIN_WAIT1 6
#define MIB_TCP_STATE_FIN_WAIT2 7
#define MIB_TCP_STATE_CLOSE_WAIT 8
#define MIB_TCP_STATE_CLOSING 9
#define MIB_TCP_STATE_LAST_ACK 10
#define MIB_TCP_STATE_TIME_WAIT 11
#define MIB_TCP_STATE_DELETE_TCB 12

typedef struct _MIB_TCPROW {
    DWORD dwState;
    DWORD dwLocalAddr;
    DWORD dwLocalPort;
    DWORD dwRemoteAddr;
    DWORD dwRemotePort;
} MIB_TCPROW, *PMIB_TCPROW;

typedef struct _MIB_TCPTABLE {
    DWORD dwNumEntries;
    MIB_TCPROW table[ANY_SIZE];
} MIB_TCPTABLE, *PMIB_TCPTABLE;

typedef struct _MIB_UDPROW {
    DWORD dwLocalAddr;
    DWORD dwLocalPort;
} MIB_UDPROW, *PMIB_UDPROW;

typedef struct _MIB_UDPTABLE {
    DWORD dwNumEntries;
    MIB_UDPROW table[ANY_SIZE];
} MIB_UDPTABLE, *PMIB_UDPTABLE;

typedef struct _MIB_IPSTATS {
    DWORD dwForwarding;
    DWORD dwDefaultTTL;
    DWORD dwInReceives;
    DWORD dwInHdrErrors;
    DWORD dwInAddrErrors;
    DWORD dwForwDatagrams;
    DWORD dwInUnknownProtos;
    DWORD dwInDiscards;
    DWORD dwInDelivers;
    DWORD dwOutRequests;
    DWORD dwRoutingDiscards;
    DWORD dwOutDiscards;
    DWORD dwOutNoRoutes;
    DWORD dwReasmTimeout;
    DWORD dwReasmReqds;
    DWORD dwReasmOks;
    DWORD dwReasmFails;
    DWORD dwFragOks;
    DWORD dwFragFails;
    DWORD dwFragCreates;
    DWORD dwNumIf;
    DWORD dwNumAddr;
    DWORD dwNumRoutes;
} MIB_IPSTATS, *PMIB_IPSTATS;

typedef struct _MIBICMPSTATS {
    DWORD dwMsgs;
    DWORD dwErrors;
    DWORD dwDestUnreachs;
    DWORD dwTimeExcds;
    DWORD dwParmProbs;
    DWORD dwSrcQuenchs;
    DWORD dwRedirects;
    DWORD dwEchos;
    DWORD dwEchoReps;
    DWORD dwTimestamps;
    DWORD dwTimestampReps;
    DWORD dwAddrMasks;
    DWORD dwAddrMaskReps;
} MIBICMPSTATS, *PMIBICMPSTATS;

typedef struct _MIBICMPINFO {
    MIBICMPSTATS icmpInStats;
    MIBICMPSTATS icmpOutStats;
} MIBICMPINFO, *PMIBICMPINFO;

typedef struct _MIB_ICMP {
    MIBICMPINFO stats;
} MIB_ICMP, *PMIB_ICMP;

typedef struct _MIB_TCPSTATS {
    DWORD dwRtoAlgorithm;
    DWORD dwRtoMin;
    DWORD dwRtoMax;
    DWORD dwMaxConn;
    DWORD dwActiveOpens;
    DWORD dwPassiveOpens;
    DWORD dwAttemptFails;
    DWORD dwEstabResets;
    DWORD dwCurrEstab;
    DWORD dwInSegs;
    DWORD dwOutSegs;
    DWORD dwRetransSegs;
    DWORD dwInErrs;
    DWORD dwOutRsts;
    DWORD dwNumConns;
} MIB_TCPSTATS, *PMIB_TCPSTATS;

typedef struct _MIB_UDPSTATS {
    DWORD dwInDatagrams;
    DWORD dwNoPorts;
    DWORD dwInErrors;
    DWORD dwOutDatagrams;
    DWORD dwNumAddrs;
} MIB_UDPSTATS, *PMIB_UDPSTATS;

static_assert(sizeof(MIB_TCPROW) == 20);
static_assert(offsetof(MIB_TCPTABLE, table) == 4);
static_assert(sizeof(MIB_UDPROW) == 8);
static_assert(offsetof(MIB_UDPTABLE, table) == 4);
static_assert(sizeof(MIB_IPSTATS) == 92);
static_assert(sizeof(MIBICMPSTATS) == 52);
static_assert(sizeof(MIBICMPINFO) == 104);
static_assert(sizeof(MIB_ICMP) == 104);
static_assert(sizeof(MIB_TCPSTATS) == 60);
static_assert(sizeof(MIB_UDPSTATS) == 20);

// Table calls: on entry *size holds the usable bytes of table (which may be
// null). The answer is NO_ERROR with the table written, or
// ERROR_INSUFFICIENT_BUFFER with the needed size written back, or another
// error code. A set order flag sorts the rows by local address and port, then
// remote address and port.
DWORD GetTcpTable(PMIB_TCPTABLE table, PDWORD size, BOOL order);
DWORD GetUdpTable(PMIB_UDPTABLE table, PDWORD size, BOOL order);
DWORD GetIpStatistics(PMIB_IPSTATS stats);
DWORD GetIcmpStatistics(PMIB_ICMP stats);
DWORD GetTcpStatistics(PMIB_TCPSTATS stats);
DWORD GetUdpStatistics(PMIB_UDPSTATS stats);
// Only dwState MIB_TCP_STATE_DELETE_TCB is accepted: it cuts the connection
// that the four endpoint fields name.
DWORD SetTcpEntry(PMIB_TCPROW row);
