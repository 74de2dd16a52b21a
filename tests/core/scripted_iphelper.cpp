/*
 * Answers the IP Helper calls from the shared object scripted, so a test decides each result and
 * can afterwards read how the calls were made. Table calls consume a list of results one by one,
 * while statistics calls repeat one fixed result.
 */
#include "scripted_iphelper.h"

#include <cstring>

ScriptedIpHelper scripted;

namespace {

template <typename Table, typename Row>
DWORD AnswerTableCall(TableScript& script, Table* table, PDWORD size, BOOL order)
{
    script.calls.push_back({table == nullptr, *size, order});
    // Once the script has run out, further calls get ERROR_GEN_FAILURE, so an unexpected extra
    // call shows up as a failure.
    DWORD result = script.next < script.results.size() ? script.results[script.next++] : ERROR_GEN_FAILURE;
    DWORD needed = static_cast<DWORD>(sizeof(DWORD) + sizeof(Row) * script.rows);
    // A scripted NO_ERROR with a null or too small block still returns NO_ERROR but writes
    // nothing.
    if (result == ERROR_INSUFFICIENT_BUFFER) {
        *size = needed;
    } else if (result == NO_ERROR && table != nullptr && *size >= needed) {
        table->dwNumEntries = script.rows;
        // Row 0 is filled with bytes of 1, so its DWORDs read 0x01010101; row 1 gives 0x02020202.
        for (DWORD i = 0; i < script.rows; ++i)
            std::memset(&table->table[i], static_cast<int>(i + 1), sizeof(Row));
    }
    return result;
}

template <typename Record>
DWORD AnswerStatisticsCall(StatisticsScript& script, Record* record)
{
    ++script.calls;
    DWORD* counters = reinterpret_cast<DWORD*>(record);
    // Counters become 1, 2, 3 and so on by position, whatever the scripted result, so a mixed-up
    // field shows as a wrong number.
    for (std::size_t i = 0; i < sizeof(Record) / sizeof(DWORD); ++i)
        counters[i] = static_cast<DWORD>(i + 1);
    return script.result;
}

} // namespace

DWORD GetTcpTable(PMIB_TCPTABLE table, PDWORD size, BOOL order)
{
    return AnswerTableCall<MIB_TCPTABLE, MIB_TCPROW>(scripted.tcp, table, size, order);
}

DWORD GetUdpTable(PMIB_UDPTABLE table, PDWORD size, BOOL order)
{
    return AnswerTableCall<MIB_UDPTABLE, MIB_UDPROW>(scripted.udp, table, size, order);
}

DWORD GetIpStatistics(PMIB_IPSTATS stats)
{
    return AnswerStatisticsCall(scripted.ip, stats);
}

DWORD GetIcmpStatistics(PMIB_ICMP stats)
{
    return AnswerStatisticsCall(scripted.icmp, stats);
}

DWORD GetTcpStatistics(PMIB_TCPSTATS stats)
{
    return AnswerStatisticsCall(scripted.tcpStats, stats);
}

DWORD GetUdpStatistics(PMIB_UDPSTATS stats)
{
    return AnswerStatisticsCall(scripted.udpStats, stats);
}
