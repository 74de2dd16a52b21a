#include "netquery.h"

#include <cstdio>
#include <cstdlib>

// A name matches a keyword by the keyword's length only, in any case.
static BOOL NameIs(LPCWSTR name, LPCWSTR keyword)
{
    return _wcsnicmp(name, keyword, wcslen(keyword)) == 0;
}

DWORD FetchTcpTable(PMIB_TCPTABLE* slot, BOOL order)
{
    DWORD size = 0;
    DWORD status = GetTcpTable(*slot, &size, order);
    if (status == NO_ERROR) {
        printf("No error\n");
        return NO_ERROR;
    }
    if (status != ERROR_INSUFFICIENT_BUFFER)
        return status;
    *slot = (PMIB_TCPTABLE)malloc(size);
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return GetTcpTable(*slot, &size, order);
}

DWORD FetchUdpTable(PMIB_UDPTABLE* slot, BOOL order)
{
    DWORD size = 0;
    DWORD status = GetUdpTable(*slot, &size, order);
    if (status == NO_ERROR) {
        printf("No error\n");
        return NO_ERROR;
    }
    if (status != ERROR_INSUFFICIENT_BUFFER)
        return status;
    *slot = (PMIB_UDPTABLE)malloc(size);
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return GetUdpTable(*slot, &size, order);
}

DWORD FetchIpStatistics(PMIB_IPSTATS* slot)
{
    *slot = (PMIB_IPSTATS)malloc(sizeof(MIB_IPSTATS));
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return GetIpStatistics(*slot);
}

DWORD FetchIcmpStatistics(PMIB_ICMP* slot)
{
    *slot = (PMIB_ICMP)malloc(sizeof(MIB_ICMP));
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return GetIcmpStatistics(*slot);
}

DWORD FetchTcpStatistics(PMIB_TCPSTATS* slot)
{
    *slot = (PMIB_TCPSTATS)malloc(sizeof(MIB_TCPSTATS));
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return GetTcpStatistics(*slot);
}

DWORD FetchUdpStatistics(PMIB_UDPSTATS* slot)
{
    *slot = (PMIB_UDPSTATS)malloc(sizeof(MIB_UDPSTATS));
    if (*slot == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    return GetUdpStatistics(*slot);
}

void RefreshTable(LPCWSTR protocol)
{
    if (protocol == NULL)
        return;
    if (NameIs(protocol, TEXT("tcp"))) {
        PMIB_TCPTABLE table = NULL;
        if (FetchTcpTable(&table, TRUE) == NO_ERROR)
            ShowTcpTable(table);
        else
            printf("Ipstat: Couldn't get tcp connection table.\n");
        free(table);
    } else if (NameIs(protocol, TEXT("udp"))) {
        PMIB_UDPTABLE table = NULL;
        if (FetchUdpTable(&table, TRUE) == NO_ERROR)
            ShowUdpTable(table);
        else
            printf("Ipstat: Couldn't get udp table.\n");
        free(table);
    }
}

static void RefreshIpStatistics(void)
{
    PMIB_IPSTATS stats = NULL;
    if (FetchIpStatistics(&stats) == NO_ERROR)
        PrintIpStatistics(stats);
    else
        printf("IpStat: error in getting ip statistics.\n");
    free(stats);
}

static void RefreshIcmpStatistics(void)
{
    PMIB_ICMP stats = NULL;
    if (FetchIcmpStatistics(&stats) == NO_ERROR)
        ShowIcmpStatistics(&stats->stats);
    else
        printf("IpStat: error in getting icmp statistics.\n");
    free(stats);
}

static void RefreshTcpStatistics(void)
{
    PMIB_TCPSTATS stats = NULL;
    if (FetchTcpStatistics(&stats) == NO_ERROR)
        PrintTcpStatistics(stats);
    else
        printf("IpStat: error in getting tcp statistics.\n");
    free(stats);
}

static void RefreshUdpStatistics(void)
{
    PMIB_UDPSTATS stats = NULL;
    if (FetchUdpStatistics(&stats) == NO_ERROR)
        ShowUdpStatistics(stats);
    else
        printf("IpStat: error in getting udp statistics.\n");
    free(stats);
}

static void ReportUnknownStatistics(LPCWSTR protocol)
{
    int size = WideCharToMultiByte(CP_ACP, 0, protocol, -1, NULL, 0, NULL, NULL);
    char* text = size > 0 ? (char*)malloc(size) : NULL;
    if (text == NULL || WideCharToMultiByte(CP_ACP, 0, protocol, -1, text, size, NULL, NULL) == 0) {
        free(text);
        text = NULL;
    }
    printf("IpStat: no available statistics for %s.\n", text != NULL ? text : "");
    free(text);
}

void RefreshStatistics(LPCWSTR protocol)
{
    if (protocol == NULL) {
        RefreshIpStatistics();
        RefreshIcmpStatistics();
        RefreshTcpStatistics();
        RefreshUdpStatistics();
    } else if (NameIs(protocol, TEXT("ip"))) {
        RefreshIpStatistics();
    } else if (NameIs(protocol, TEXT("icmp"))) {
        RefreshIcmpStatistics();
    } else if (NameIs(protocol, TEXT("tcp"))) {
        RefreshTcpStatistics();
    } else if (NameIs(protocol, TEXT("udp"))) {
        RefreshUdpStatistics();
    } else {
        ReportUnknownStatistics(protocol);
    }
}

void PrintStatisticsLine(const char* fieldName, DWORD value)
{
    printf("  %-19s= %lu\n", fieldName, (unsigned long)value);
}

#define REPORT(record, field) PrintStatisticsLine(#field, (record)->field)

void PrintIpStatistics(const MIB_IPSTATS* stats)
{
    if (stats == NULL)
        return;
    printf("\nIP Statistics:\n");
    REPORT(stats, dwForwarding);
    REPORT(stats, dwDefaultTTL);
    REPORT(stats, dwInReceives);
    REPORT(stats, dwInHdrErrors);
    REPORT(stats, dwInAddrErrors);
    REPORT(stats, dwForwDatagrams);
    REPORT(stats, dwInUnknownProtos);
    REPORT(stats, dwInDiscards);
    REPORT(stats, dwInDelivers);
    REPORT(stats, dwOutRequests);
    REPORT(stats, dwRoutingDiscards);
    REPORT(stats, dwOutDiscards);
    REPORT(stats, dwOutNoRoutes);
    REPORT(stats, dwReasmTimeout);
    REPORT(stats, dwReasmReqds);
    REPORT(stats, dwReasmOks);
    REPORT(stats, dwReasmFails);
    REPORT(stats, dwFragOks);
    REPORT(stats, dwFragFails);
    REPORT(stats, dwFragCreates);
    REPORT(stats, dwNumIf);
    REPORT(stats, dwNumAddr);
    REPORT(stats, dwNumRoutes);
}

void PrintTcpStatistics(const MIB_TCPSTATS* stats)
{
    if (stats == NULL)
        return;
    printf("\nTCP Statistics\n");
    REPORT(stats, dwRtoAlgorithm);
    REPORT(stats, dwRtoMin);
    REPORT(stats, dwRtoMax);
    REPORT(stats, dwMaxConn);
    REPORT(stats, dwActiveOpens);
    REPORT(stats, dwPassiveOpens);
    REPORT(stats, dwAttemptFails);
    REPORT(stats, dwEstabResets);
    REPORT(stats, dwCurrEstab);
    REPORT(stats, dwInSegs);
    REPORT(stats, dwOutSegs);
    REPORT(stats, dwRetransSegs);
    REPORT(stats, dwInErrs);
    REPORT(stats, dwOutRsts);
    REPORT(stats, dwNumConns);
}
