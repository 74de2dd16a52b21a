/*
 * Records calls to the four display functions in the shared sinkCalls list and prints a marker for
 * each, so a test can check which ran, in what order and with how much data. Entries pile up,
 * since nothing here clears the list.
 */
#include "recording_sinks.h"

#include <cstdio>

#include "netquery.h"

std::vector<SinkCall> sinkCalls;

void ShowTcpTable(const MIB_TCPTABLE* table)
{
    // A null pointer gets count 0, so the null flag is what tells it from an empty table.
    sinkCalls.push_back({SinkCall::TcpTable, table == nullptr, table ? table->dwNumEntries : 0});
    std::printf("[tcp table sink]\n");
}

void ShowUdpTable(const MIB_UDPTABLE* table)
{
    sinkCalls.push_back({SinkCall::UdpTable, table == nullptr, table ? table->dwNumEntries : 0});
    std::printf("[udp table sink]\n");
}

void ShowIcmpStatistics(const MIBICMPINFO* stats)
{
    sinkCalls.push_back({SinkCall::IcmpStatistics, stats == nullptr, stats ? stats->icmpInStats.dwMsgs : 0});
    std::printf("[icmp sink]\n");
}

void ShowUdpStatistics(const MIB_UDPSTATS* stats)
{
    sinkCalls.push_back({SinkCall::UdpStatistics, stats == nullptr, stats ? stats->dwInDatagrams : 0});
    std::printf("[udp statistics sink]\n");
}
