#pragma once

#include <vector>

#include <iphlpapi.h>

// What the sinks received, in order. Each sink also writes a marker line to
// standard output, so that a test sees sink calls interleaved with the
// core's own reports and messages.
struct SinkCall {
    enum Kind { TcpTable, UdpTable, IcmpStatistics, UdpStatistics } kind;
    bool null;
    DWORD count; // rows of a table, or the first counter of a record
};

extern std::vector<SinkCall> sinkCalls;
