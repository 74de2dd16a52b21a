// The UDP and ICMP pages, and the UDP statistics report.
#include <winsock.h>

#include "netquery.h"
#include "viewer.h"

// Shows the UDP table and the ICMP counters as list rows, while the UDP statistics go to printed
// output and touch no list. One index picks both the ICMP name from this array and the value from
// IcmpCounter, so the two lists must keep the same order and length.
static const LPCWSTR icmpCounterNames[] = {
    TEXT("dwMsgs"),          TEXT("dwErrors"),    TEXT("dwDestUnreachs"), TEXT("dwTimeExcds"), TEXT("dwParmProbs"),
    TEXT("dwSrcQuenchs"),    TEXT("dwRedirects"), TEXT("dwEchos"),        TEXT("dwEchoReps"),  TEXT("dwTimestamps"),
    TEXT("dwTimestampReps"), TEXT("dwAddrMasks"), TEXT("dwAddrMaskReps"),
};

void ShowUdpTable(const MIB_UDPTABLE* table)
{
    WCHAR address[32];
    WCHAR port[8];
    LPCWSTR cells[3];
    struct in_addr value;
    DWORD index;

    // A null table leaves the old rows standing, whereas an empty one clears the list through the
    // trim below.
    if (table == NULL)
        return;
    printf("UDP TABLE\n");
    printf("%20s %10s\n", "Loc Addr", "Loc Port");
    for (index = 0; index < table->dwNumEntries; index++) {
        value.S_un.S_addr = table->table[index].dwLocalAddr;
        if (MultiByteToWideChar(CP_ACP, 0, inet_ntoa(value), -1, address, 32) == 0)
            address[0] = 0;
        // Ports are stored in network order: on a little-endian device 0x8900 becomes 0x0089 and
        // shows as 137.
        _snwprintf(port, 8, TEXT("%d"), (int)ntohs((unsigned short)(table->table[index].dwLocalPort & 0xFFFF)));
        cells[0] = address;
        cells[1] = port;
        // UDP has no connection states, so the status is a fixed text.
        cells[2] = TEXT("Listening");
        PutUdpRow((int)index, cells);
    }
    // No entry is filtered out, so the table index serves as the row number and the entry count is
    // the final row count.
    TrimUdpRows((int)table->dwNumEntries);
}

// Counters of the same message in the order of the record's fields.
static DWORD IcmpCounter(const MIBICMPSTATS* stats, int counter)
{
    // Copying the fields into an array lets a number select one: counter 7 gives dwEchos, matching
    // name 7. The index is not checked and must lie between 0 and 12.
    const DWORD counters[] = {
        stats->dwMsgs,          stats->dwErrors,    stats->dwDestUnreachs, stats->dwTimeExcds, stats->dwParmProbs,
        stats->dwSrcQuenchs,    stats->dwRedirects, stats->dwEchos,        stats->dwEchoReps,  stats->dwTimestamps,
        stats->dwTimestampReps, stats->dwAddrMasks, stats->dwAddrMaskReps,
    };
    return counters[counter];
}

void ShowIcmpStatistics(const MIBICMPINFO* stats)
{
    WCHAR inText[16];
    WCHAR outText[16];
    LPCWSTR cells[3];
    int counter;

    if (stats == NULL)
        return;
    // The count must equal ICMP_ROW_COUNT in the list code, and the order must ascend, because
    // PutIcmpRow appends until the list is full and ignores the index while doing so.
    for (counter = 0; counter < 13; counter++) {
        // Counts show unsigned, so that none reads as negative.
        _snwprintf(inText, 16, TEXT("%u"), IcmpCounter(&stats->icmpInStats, counter));
        // Both directions use the same counter number, so In and Out on a row describe the same
        // message.
        _snwprintf(outText, 16, TEXT("%u"), IcmpCounter(&stats->icmpOutStats, counter));
        cells[0] = icmpCounterNames[counter];
        cells[1] = inText;
        cells[2] = outText;
        PutIcmpRow(counter, cells);
    }
}

void ShowUdpStatistics(const MIB_UDPSTATS* stats)
{
    // Without a record not even the heading is printed.
    if (stats == NULL)
        return;
    printf("\nUDP Statistics\n");
    PrintStatisticsLine("dwInDatagrams", stats->dwInDatagrams);
    PrintStatisticsLine("dwNoPorts", stats->dwNoPorts);
    PrintStatisticsLine("dwInErrors", stats->dwInErrors);
    PrintStatisticsLine("dwOutDatagrams", stats->dwOutDatagrams);
    PrintStatisticsLine("dwNumAddrs", stats->dwNumAddrs);
}
