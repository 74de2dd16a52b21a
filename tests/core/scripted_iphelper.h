#pragma once

#include <vector>

#include <iphlpapi.h>

// A scripted IP Helper: each table call takes the next result of its script.
// A 122 answer reports the size of `rows` entries; a success fills the block.
struct TableCall {
    bool nullBlock;
    DWORD sizeIn;
    BOOL order;
};

struct TableScript {
    std::vector<DWORD> results;
    std::size_t next = 0;
    DWORD rows = 0;
    std::vector<TableCall> calls;
};

struct StatisticsScript {
    DWORD result = NO_ERROR;
    int calls = 0;
};

struct ScriptedIpHelper {
    TableScript tcp;
    TableScript udp;
    StatisticsScript ip, icmp, tcpStats, udpStats;
};

extern ScriptedIpHelper scripted;
