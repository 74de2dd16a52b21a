// The Today item's sinks: each fetched record condensed into a page label and
// up to three numbers, kept as text for the painting.
#include <winsock.h>

#include "netquery.h"
#include "tcpstate.h"
#include "todayitem.h"

// Condenses fetched tables and statistics into four text buffers that the pages share. A sink
// rewrites just the buffers listed in its own body, so text written for one page stays in the
// others until a later sink replaces it. ShowUdpTable, for one, sets the first value and leaves
// the label alone.
WCHAR summaryLabel[SUMMARY_LENGTH];
WCHAR summaryValue1[SUMMARY_LENGTH];
WCHAR summaryValue2[SUMMARY_LENGTH];
WCHAR summaryValue3[SUMMARY_LENGTH];

// Counters show unsigned, as the viewer shows them, so none reads as negative.
static void PutCount(WCHAR* summary, DWORD count)
{
    // The largest DWORD, 4294967295, takes ten characters, so the text and its terminator fit well
    // within SUMMARY_LENGTH.
    _snwprintf(summary, SUMMARY_LENGTH, TEXT("%u"), count);
}

void ShowTcpTable(const MIB_TCPTABLE* table)
{
    LPCWSTR stateName;
    DWORD listening = 0;
    DWORD connected = 0;
    DWORD index;

    // A null table skips the counting but not the writes below, so the page shows zeros instead of
    // old counts.
    if (table != NULL) {
        printf("TCP TABLE\n");
        printf("%20s %10s %20s %10s %s\n", "Loc Addr", "Loc Port", "Rem Addr", "Rem Port", "State");
        for (index = 0; index < table->dwNumEntries; index++) {
            stateName = TcpStateName(table->table[index].dwState);
            // The null test has to come first, because wcscmp needs a real string.
            if (stateName == NULL)
                printf("Error: unknown state!\n"); // counted nowhere
            else if (wcscmp(stateName, listenStateName) == 0)
                listening++;
            else if (wcscmp(stateName, connectedStateName) == 0)
                connected++;
        }
    }
    wcscpy(summaryLabel, TEXT("TCP/IP"));
    PutCount(summaryValue1, listening);
    PutCount(summaryValue2, connected);
}

void ShowUdpTable(const MIB_UDPTABLE* table)
{
    WCHAR address[32];
    struct in_addr value;
    DWORD bound = 0;
    DWORD index;

    if (table != NULL) {
        printf("UDP TABLE\n");
        printf("%20s %10s\n", "Loc Addr", "Loc Port");
        for (index = 0; index < table->dwNumEntries; index++) {
            value.S_un.S_addr = table->table[index].dwLocalAddr;
            if (MultiByteToWideChar(CP_ACP, 0, inet_ntoa(value), -1, address, 32) == 0)
                address[0] = 0;
            if (wcscmp(address, TEXT("0.0.0.0")) != 0)
                bound++;
        }
    }
    PutCount(summaryValue1, bound);
}

void ShowIcmpStatistics(const MIBICMPINFO* stats)
{
    wcscpy(summaryLabel, TEXT("ICMP"));
    PutCount(summaryValue1, stats != NULL ? stats->icmpInStats.dwEchos : 0);
    PutCount(summaryValue2, stats != NULL ? stats->icmpOutStats.dwEchos : 0);
}

void ShowUdpStatistics(const MIB_UDPSTATS* stats)
{
    // Unlike the other sinks, a null record here keeps the previous texts.
    if (stats == NULL)
        return;
    wcscpy(summaryLabel, TEXT("UDP"));
    PutCount(summaryValue1, stats->dwNumAddrs);
    PutCount(summaryValue2, stats->dwInDatagrams);
    PutCount(summaryValue3, stats->dwOutDatagrams);
}
