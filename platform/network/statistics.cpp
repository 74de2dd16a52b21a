// GetIpStatistics, GetIcmpStatistics, GetTcpStatistics, GetUdpStatistics:
// counters from /proc/net/snmp, with counts of interfaces, addresses, routes
// and table entries taken from netlink.
#include <cerrno>
#include <string>

#include "iphlpapi.h"
#include "network/error_codes.h"
#include "network/inet_socket_dump.h"
#include "network/ip_config_counts.h"
#include "network/proc_net_file.h"
#include "network/snmp_counters.h"

namespace {

using ce::net::ErrorFromDumpErrno;
using ce::net::ErrorFromErrno;
using ce::net::SnmpCounters;

// The first step of the four calls below: reads and parses the text anew each time, and leaves
// counters untouched when the read fails.
DWORD ReadSnmp(SnmpCounters& counters)
{
    std::string text;
    if (int error = ce::net::ReadProcNetFile("snmp", text); error != 0) {
        // A missing file is the platform lacking the counters, not a lookup miss.
        return error == ENOENT ? ERROR_NOT_SUPPORTED : ErrorFromErrno(error);
    }
    counters = SnmpCounters::Parse(text);
    return NO_ERROR;
}

// Fills one direction of the ICMP table. The field names differ only in their prefix, so "In" with
// "Msgs" looks up InMsgs and "Out" looks up OutMsgs; a field the text lacks becomes 0.
void FillIcmp(const SnmpCounters& snmp, const char* direction, MIBICMPSTATS& out)
{
    auto get = [&](const char* name) { return snmp.Get("Icmp", std::string(direction) + name); };
    out.dwMsgs = get("Msgs");
    out.dwErrors = get("Errors");
    out.dwDestUnreachs = get("DestUnreachs");
    out.dwTimeExcds = get("TimeExcds");
    out.dwParmProbs = get("ParmProbs");
    out.dwSrcQuenchs = get("SrcQuenchs");
    out.dwRedirects = get("Redirects");
    out.dwEchos = get("Echos");
    out.dwEchoReps = get("EchoReps");
    out.dwTimestamps = get("Timestamps");
    out.dwTimestampReps = get("TimestampReps");
    out.dwAddrMasks = get("AddrMasks");
    out.dwAddrMaskReps = get("AddrMaskReps");
}

} // namespace

// The caller's structure is written only after both the counters and the netlink counts have been
// read, so a failure leaves it as it was.
DWORD GetIpStatistics(PMIB_IPSTATS stats)
{
    if (stats == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    SnmpCounters snmp;
    if (DWORD error = ReadSnmp(snmp); error != NO_ERROR) {
        return error;
    }
    ce::net::IpConfigCounts config;
    if (int error = ce::net::CountIpConfig(config); error != 0) {
        return ErrorFromErrno(error);
    }
    // Names must match the header line in spelling and case, as in ReasmOKs for dwReasmOks: Get
    // answers a mismatch with 0, not with an error.
    auto get = [&](const char* name) { return snmp.Get("Ip", name); };
    *stats = MIB_IPSTATS{
        .dwForwarding = get("Forwarding"),
        .dwDefaultTTL = get("DefaultTTL"),
        .dwInReceives = get("InReceives"),
        .dwInHdrErrors = get("InHdrErrors"),
        .dwInAddrErrors = get("InAddrErrors"),
        .dwForwDatagrams = get("ForwDatagrams"),
        .dwInUnknownProtos = get("InUnknownProtos"),
        .dwInDiscards = get("InDiscards"),
        .dwInDelivers = get("InDelivers"),
        .dwOutRequests = get("OutRequests"),
        // Linux keeps no count of routing discards.
        .dwRoutingDiscards = 0,
        .dwOutDiscards = get("OutDiscards"),
        .dwOutNoRoutes = get("OutNoRoutes"),
        .dwReasmTimeout = get("ReasmTimeout"),
        .dwReasmReqds = get("ReasmReqds"),
        .dwReasmOks = get("ReasmOKs"),
        .dwReasmFails = get("ReasmFails"),
        .dwFragOks = get("FragOKs"),
        .dwFragFails = get("FragFails"),
        .dwFragCreates = get("FragCreates"),
        .dwNumIf = config.interfaces,
        .dwNumAddr = config.addresses,
        .dwNumRoutes = config.routes,
    };
    return NO_ERROR;
}

// Needs no netlink query. Both directions come from one read of the file, and nothing after that
// read can fail, so the structure is not left half filled.
DWORD GetIcmpStatistics(PMIB_ICMP stats)
{
    if (stats == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    SnmpCounters snmp;
    if (DWORD error = ReadSnmp(snmp); error != NO_ERROR) {
        return error;
    }
    FillIcmp(snmp, "In", stats->stats.icmpInStats);
    FillIcmp(snmp, "Out", stats->stats.icmpOutStats);
    return NO_ERROR;
}

DWORD GetTcpStatistics(PMIB_TCPSTATS stats)
{
    if (stats == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    SnmpCounters snmp;
    if (DWORD error = ReadSnmp(snmp); error != NO_ERROR) {
        return error;
    }
    ce::net::RowStorage<MIB_TCPROW> rows;
    if (int error = ce::net::DumpTcpRows(rows); error != 0) {
        return ErrorFromDumpErrno(error);
    }
    auto get = [&](const char* name) { return snmp.Get("Tcp", name); };
    *stats = MIB_TCPSTATS{
        .dwRtoAlgorithm = get("RtoAlgorithm"),
        .dwRtoMin = get("RtoMin"),
        .dwRtoMax = get("RtoMax"),
        .dwMaxConn = get("MaxConn"),
        .dwActiveOpens = get("ActiveOpens"),
        .dwPassiveOpens = get("PassiveOpens"),
        .dwAttemptFails = get("AttemptFails"),
        .dwEstabResets = get("EstabResets"),
        .dwCurrEstab = get("CurrEstab"),
        .dwInSegs = get("InSegs"),
        .dwOutSegs = get("OutSegs"),
        .dwRetransSegs = get("RetransSegs"),
        .dwInErrs = get("InErrs"),
        .dwOutRsts = get("OutRsts"),
        .dwNumConns = static_cast<DWORD>(rows.Rows().size()),
    };
    return NO_ERROR;
}

DWORD GetUdpStatistics(PMIB_UDPSTATS stats)
{
    if (stats == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    SnmpCounters snmp;
    if (DWORD error = ReadSnmp(snmp); error != NO_ERROR) {
        return error;
    }
    ce::net::RowStorage<MIB_UDPROW> rows;
    if (int error = ce::net::DumpUdpRows(rows); error != 0) {
        return ErrorFromDumpErrno(error);
    }
    auto get = [&](const char* name) { return snmp.Get("Udp", name); };
    *stats = MIB_UDPSTATS{
        .dwInDatagrams = get("InDatagrams"),
        .dwNoPorts = get("NoPorts"),
        .dwInErrors = get("InErrors"),
        .dwOutDatagrams = get("OutDatagrams"),
        .dwNumAddrs = static_cast<DWORD>(rows.Rows().size()),
    };
    return NO_ERROR;
}
