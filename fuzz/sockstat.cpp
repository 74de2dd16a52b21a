// The /proc/net/sockstat parser on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network/socket_counts.h"

// Parses the same text once per transport, viewed in place and bounded by its size with no
// terminating NUL; both results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ce::net::ParseSocketCounts(text, ce::net::Transport::Tcp);
    ce::net::ParseSocketCounts(text, ce::net::Transport::Udp);
    return 0;
}
