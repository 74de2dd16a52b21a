// The C library's own parser of dotted addresses, as an oracle for inet_addr.
#pragma once

#include <cstdint>
#include <optional>

namespace winsock_test {

// Network-order address, or nothing where the C library refuses the text.
std::optional<std::uint32_t> ReferenceInetAton(const char* text);

} // namespace winsock_test
