/*
 * Turns an IPv4 address into a host name with the reentrant gethostbyaddr_r and sorts its failures
 * into lookup statuses. The lookup is repeated with a larger buffer while the C library says the
 * current one is too small.
 */
#include "network/resolver.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>

#include <vector>

namespace ce::net {

namespace {

// Long alias lists in /etc/hosts can outgrow any fixed buffer.
constexpr std::size_t kFirstBufferSize = 1024;
constexpr std::size_t kLargestBufferSize = 1 << 20;

LookupStatus FromResolverError(int error)
{
    switch (error) {
    case HOST_NOT_FOUND:
    case NETDB_SUCCESS: // no answer and no complaint: nobody has that address
        return LookupStatus::notFound;
    case TRY_AGAIN:
        return LookupStatus::tryAgain;
    case NO_DATA:
        return LookupStatus::noData;
    default:
        return LookupStatus::noRecovery;
    }
}

} // namespace

ReverseLookup ResolveAddress(std::uint32_t networkOrderAddress)
{
    in_addr address{};
    address.s_addr = networkOrderAddress;
    std::vector<char> buffer(kFirstBufferSize);
    for (;;) {
        hostent entry{};
        hostent* result = nullptr;
        int error = 0;
        const int rc =
            gethostbyaddr_r(&address, sizeof address, AF_INET, &entry, buffer.data(), buffer.size(), &result, &error);
        // The buffer doubles from 1024 up to 1048576 bytes, ten times at most; an ERANGE after
        // that is reported as a failed lookup.
        if (rc == ERANGE && buffer.size() < kLargestBufferSize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc == 0 && result != nullptr && result->h_name != nullptr)
            return {LookupStatus::found, result->h_name};
        return {FromResolverError(error), {}};
    }
}

} // namespace ce::net
