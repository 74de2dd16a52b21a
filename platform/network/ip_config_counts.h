// How many interfaces, IPv4 addresses and IPv4 main-table routes the calling
// thread's network namespace has, counted through rtnetlink dumps.
#pragma once

#include <cstdint>

namespace ce::net {

struct IpConfigCounts {
    std::uint32_t interfaces = 0;
    std::uint32_t addresses = 0;
    std::uint32_t routes = 0;
};

// Returns 0 or an errno value.
int CountIpConfig(IpConfigCounts& counts);

} // namespace ce::net
