#include "network/row_order.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace ce::net {

namespace {

// Addresses lie in network order, most significant byte first, and so does
// the port in the low half of its field: each byte of the sort key is one
// byte of the row as it is, read without any swap.
constexpr std::size_t kLowHalf = std::endian::native == std::endian::little ? 0 : 2;

constexpr std::uint8_t At(std::size_t fieldOffset, std::size_t byte)
{
    return static_cast<std::uint8_t>(fieldOffset + byte);
}

// The key's bytes within a row, least significant first.
constexpr std::array<std::uint8_t, 12> kTcpKeyBytes{
    At(offsetof(MIB_TCPROW, dwRemotePort), kLowHalf + 1),
    At(offsetof(MIB_TCPROW, dwRemotePort), kLowHalf),
    At(offsetof(MIB_TCPROW, dwRemoteAddr), 3),
    At(offsetof(MIB_TCPROW, dwRemoteAddr), 2),
    At(offsetof(MIB_TCPROW, dwRemoteAddr), 1),
    At(offsetof(MIB_TCPROW, dwRemoteAddr), 0),
    At(offsetof(MIB_TCPROW, dwLocalPort), kLowHalf + 1),
    At(offsetof(MIB_TCPROW, dwLocalPort), kLowHalf),
    At(offsetof(MIB_TCPROW, dwLocalAddr), 3),
    At(offsetof(MIB_TCPROW, dwLocalAddr), 2),
    At(offsetof(MIB_TCPROW, dwLocalAddr), 1),
    At(offsetof(MIB_TCPROW, dwLocalAddr), 0),
};

constexpr std::array<std::uint8_t, 6> kUdpKeyBytes{
    At(offsetof(MIB_UDPROW, dwLocalPort), kLowHalf + 1),
    At(offsetof(MIB_UDPROW, dwLocalPort), kLowHalf),
    At(offsetof(MIB_UDPROW, dwLocalAddr), 3),
    At(offsetof(MIB_UDPROW, dwLocalAddr), 2),
    At(offsetof(MIB_UDPROW, dwLocalAddr), 1),
    At(offsetof(MIB_UDPROW, dwLocalAddr), 0),
};

template <std::size_t At, class Row>
std::uint8_t KeyByte(const Row& row)
{
    return reinterpret_cast<const std::uint8_t*>(&row)[At];
}

using Counts = std::array<std::uint32_t, 256>;

// One stable pass on the key byte at At, unless every row has the same byte
// there. Returns whether the rows moved.
template <std::size_t At, class Row>
bool RadixPass(const Row* from, Row* to, std::size_t count, Counts& start)
{
    if (start[KeyByte<At>(*from)] == count) {
        return false;
    }
    std::uint32_t sum = 0;
    for (std::uint32_t& bucket : start) {
        sum += std::exchange(bucket, sum);
    }
    for (const Row* row = from; row != from + count; ++row) {
        to[start[KeyByte<At>(*row)]++] = *row;
    }
    return true;
}

// A least-significant-digit radix sort, one key byte a pass, stable in each
// pass and so stable in all. One walk counts every key byte; a byte that all
// rows share is then skipped, since its pass would move nothing. The passes
// go back and forth between the rows and out, so no third buffer is needed;
// a last copy lands the result in out where it ended in the rows. The key's
// positions are constants, so that every pass compiles to a tight loop.
template <auto KeyBytes, class Row>
void RadixOrder(std::span<Row> rows, Row* out)
{
    constexpr std::size_t kDigits = KeyBytes.size();
    const std::size_t count = rows.size();
    if (count == 0) {
        return;
    }
    std::array<Counts, kDigits> starts{};
    [&]<std::size_t... Digit>(std::index_sequence<Digit...>)
    {
        for (const Row& row : rows) {
            (++starts[Digit][KeyByte<KeyBytes[Digit]>(row)], ...);
        }
    }
    (std::make_index_sequence<kDigits>{});
    Row* from = rows.data();
    Row* to = out;
    [&]<std::size_t... Digit>(std::index_sequence<Digit...>)
    {
        ((RadixPass<KeyBytes[Digit]>(from, to, count, starts[Digit]) ? (std::swap(from, to), 0) : 0), ...);
    }
    (std::make_index_sequence<kDigits>{});
    if (from != out) {
        std::memcpy(out, from, count * sizeof(Row));
    }
}

} // namespace

void OrderTcpRows(std::span<MIB_TCPROW> rows, MIB_TCPROW* out)
{
    RadixOrder<kTcpKeyBytes>(rows, out);
}

void OrderUdpRows(std::span<MIB_UDPROW> rows, MIB_UDPROW* out)
{
    RadixOrder<kUdpKeyBytes>(rows, out);
}

} // namespace ce::net
