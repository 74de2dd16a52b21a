// Network queries: fetch a table or a statistics record by protocol name and
// hand it to the deliverable's sink for the length of one call.
#pragma once

#include <windows.h>
#include <iphlpapi.h>

void RefreshTable(LPCWSTR protocol);
void RefreshStatistics(LPCWSTR protocol);

DWORD FetchTcpTable(PMIB_TCPTABLE* slot, BOOL order);
DWORD FetchUdpTable(PMIB_UDPTABLE* slot, BOOL order);
DWORD FetchIpStatistics(PMIB_IPSTATS* slot);
DWORD FetchIcmpStatistics(PMIB_ICMP* slot);
DWORD FetchTcpStatistics(PMIB_TCPSTATS* slot);
DWORD FetchUdpStatistics(PMIB_UDPSTATS* slot);

void PrintIpStatistics(const MIB_IPSTATS* stats);
void PrintTcpStatistics(const MIB_TCPSTATS* stats);
// One counter line of a statistics report.
void PrintStatisticsLine(const char* fieldName, DWORD value);

// The sinks, which each deliverable defines. Each must accept null and must
// neither keep nor free what it is lent.
void ShowTcpTable(const MIB_TCPTABLE* table);
void ShowUdpTable(const MIB_UDPTABLE* table);
void ShowIcmpStatistics(const MIBICMPINFO* stats);
void ShowUdpStatistics(const MIB_UDPSTATS* stats);
