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
    // IPv6 sockets in use, from sockstat6; some carry IPv4.
    long long inUse6 = 0;
    bool operator==(const SocketCounts&) const = default;
};

// Reads the line of the transport from sockstat text; empty when it is absent.
std::optional<SocketCounts> ParseSocketCounts(std::string_view sockstat, Transport transport);

// The in-use count of the transport's line ("TCP6:", "UDP6:") in sockstat6
// text; empty when it is absent.
std::optional<long long> ParseSocket6InUse(std::string_view sockstat6, Transport transport);

// The counts of the calling thread's namespace now, or empty when unreadable.
// Without IPv6 (no sockstat6) the IPv6 count is 0.
// The files stay open for the next read, in each thread.
std::optional<SocketCounts> ReadSocketCounts(Transport transport);

// Closes the calling thread's count files.
void CloseSocketCountFiles();

} // namespace ce::net
