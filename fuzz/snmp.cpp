// The /proc/net/snmp parser on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/snmp_counters.h"

// Parses the input in place, bounded by its size with no terminating NUL, then looks up two
// counters whether or not the text holds them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto counters = ce::net::SnmpCounters::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    counters.Get("Tcp", "ActiveOpens");
    counters.Get("Icmp", "InMsgs");
    return 0;
}
