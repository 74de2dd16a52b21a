// The per-namespace socket counts of /proc/net/sockstat: a cheap sign that a
// socket table gained or lost a socket.
#pragma once

#include <optional>
#include <string_view>

namespace ce::net {

enum class Transport { Tcp, Udp };

struct SocketCounts {
    long long inUse = 0;
    // TCP only: sockets in time-wait, which leave "inuse".
    long long timeWait = 0;
    bool operator==(const SocketCounts&) const = default;
};

// Reads the line of the transport from sockstat text; empty when it is absent.
std::optional<SocketCounts> ParseSocketCounts(std::string_view sockstat, Transport transport);

// The counts of the calling thread's namespace now, or empty when unreadable.
std::optional<SocketCounts> ReadSocketCounts(Transport transport);

} // namespace ce::net
