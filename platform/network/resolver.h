// Reverse name lookup through the system resolver, in standard types only, so
// that the Winsock code never meets the C library's network headers.
#pragma once

#include <cstdint>
#include <string>

namespace ce::net {

enum class LookupStatus {
    found,
    notFound,   // authoritative: no such host
    tryAgain,   // temporary: name server unreachable or busy
    noRecovery, // permanent resolver failure
    noData,     // the name exists but has no address record
};

struct ReverseLookup {
    LookupStatus status = LookupStatus::notFound;
    std::string name; // official name, set when found
};

// Uncached lookup of an IPv4 address (network byte order); /etc/hosts and
// nsswitch decide, as for any program on the machine.
ReverseLookup ResolveAddress(std::uint32_t networkOrderAddress);

} // namespace ce::net
