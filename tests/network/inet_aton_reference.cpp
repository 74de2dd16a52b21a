#include "network/inet_aton_reference.h"

#include <arpa/inet.h>

namespace winsock_test {

std::optional<std::uint32_t> ReferenceInetAton(const char* text)
{
    in_addr address{};
    if (inet_aton(text, &address) == 0)
        return std::nullopt;
    return address.s_addr;
}

} // namespace winsock_test
