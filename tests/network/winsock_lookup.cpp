/*
 * Wraps start-up, clean-up and a reverse lookup from winsock.h in functions that use only standard
 * types.
 */
#include "winsock_lookup.h"

#include <cstdint>

#include "winsock.h"

namespace winsock_test {

bool StartWinsock()
{
    WSADATA data;
    return WSAStartup(0x0101, &data) == 0;
}

void StopWinsock()
{
    WSACleanup();
}

std::optional<std::string> HostName(const char* dotted, int& error)
{
    const std::uint32_t address = inet_addr(dotted);
    WSASetLastError(0);
    const hostent* entry = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    error = WSAGetLastError();
    if (entry == nullptr)
        return std::nullopt;
    // Copies the name, because the entry belongs to the calling thread and a later lookup may
    // overwrite it.
    return std::string(entry->h_name);
}

int HostNotFoundError()
{
    return WSAHOST_NOT_FOUND;
}

} // namespace winsock_test
