#include "network/row_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

template <class Row>
std::uint8_t ByteAt(const Row& row, std::size_t at)
{
    return reinterpret_cast<const std::uint8_t*>(&row)[at];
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
    // Four rows at a time: their key bytes are read before any of them is
    // written, so that the reads need not wait behind the writes.
    const Row* row = from;
    for (; from + count - row >= 4; row += 4) {
        const std::uint8_t first = KeyByte<At>(row[0]), second = KeyByte<At>(row[1]);
        const std::uint8_t third = KeyByte<At>(row[2]), fourth = KeyByte<At>(row[3]);
        to[start[first]++] = row[0];
        to[start[second]++] = row[1];
        to[start[third]++] = row[2];
        to[start[fourth]++] = row[3];
    }
    for (; row != from + count; ++row) {
        to[start[KeyByte<At>(*row)]++] = *row;
    }
    return true;
}

// Whole-key order of two rows, most significant byte first: for the few
// rows that are set aside.
template <auto KeyBytes, class Row>
bool KeyLess(const Row& a, const Row& b)
{
    for (std::size_t digit = KeyBytes.size(); digit-- > 0;) {
        const std::uint8_t x = ByteAt(a, KeyBytes[digit]), y = ByteAt(b, KeyBytes[digit]);
        if (x != y) {
            return x < y;
        }
    }
    return false;
}

// The key's bytes that nearly every row shares, with the value they share,
// read as 64-bit words from the key's first byte to the row's end: a row
// that differs in any of them is one of the few set aside.
template <auto KeyBytes, class Row>
struct SharedBytes {
    static constexpr std::size_t kFirst = *std::min_element(KeyBytes.begin(), KeyBytes.end());
    static constexpr std::size_t kWords = (sizeof(Row) - kFirst) / 8;
    static_assert((sizeof(Row) - kFirst) % 8 == 0);
    std::array<std::uint64_t, kWords> mask{};
    std::array<std::uint64_t, kWords> value{};

    void Add(std::size_t at, std::uint8_t byte)
    {
        const std::size_t word = (at - kFirst) / 8, inWord = (at - kFirst) % 8;
        const std::size_t shift = 8 * (std::endian::native == std::endian::little ? inWord : 7 - inWord);
        mask[word] |= std::uint64_t{0xFF} << shift;
        value[word] |= std::uint64_t{byte} << shift;
    }

    bool Differs(const Row& row) const
    {
        std::uint64_t differs = 0;
        for (std::size_t word = 0; word < kWords; ++word) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, reinterpret_cast<const std::uint8_t*>(&row) + kFirst + 8 * word, 8);
            differs |= (bytes ^ value[word]) & mask[word];
        }
        return differs != 0;
    }
};

// A byte of the key that all but this part of the rows share makes its
// pass wasteful: the few rows that differ are set aside, the rest sorted
// without that pass, and the few merged back in at the end.
constexpr std::size_t kFewRowsDivisor = 64;

// A least-significant-digit radix sort, one key byte a pass, stable in each
// pass and so stable in all. One walk counts every key byte; a byte that all
// rows share is then skipped, since its pass would move nothing. Where two
// or more bytes are shared by all but a few rows (listeners' 0.0.0.0 among
// connections), those few are set aside and merged back afterwards. The
// passes go back and forth between the rows and out, so no third buffer is
// needed; the rows end in out by the merge or by a last copy. The key's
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

    SharedBytes<KeyBytes, Row> shared;
    int nearlyShared = 0, passes = 0;
    for (std::size_t digit = 0; digit < kDigits; ++digit) {
        const auto most = std::max_element(starts[digit].begin(), starts[digit].end());
        const std::size_t others = count - *most;
        if (others != 0 && others * kFewRowsDivisor <= count) {
            shared.Add(KeyBytes[digit], static_cast<std::uint8_t>(most - starts[digit].begin()));
            ++nearlyShared;
        } else if (others != 0) {
            ++passes;
        }
    }
    // The kept rows are sorted behind room for the few in out, so that the
    // merge fills out from the front without overtaking them. The few are
    // taken out in a walk from the back, which puts the kept rows where the
    // passes, counted here, then end there.
    Row* from = rows.data();
    Row* to = out;
    std::vector<Row> few;
    std::size_t kept = count;
    if (nearlyShared >= 2) {
        Row* keep = passes % 2 == 0 ? out + count : rows.data() + count;
        // Every row is copied and the copy kept only if the row is: the
        // place it takes is one already read, or its own.
        for (const Row* row = rows.data() + count; row-- != rows.data();) {
            const bool differs = shared.Differs(*row);
            keep[-1] = *row;
            keep -= differs ? 0 : 1;
            if (differs) {
                few.push_back(*row);
            }
        }
        std::reverse(few.begin(), few.end());
        kept = count - few.size();
        for (const Row& row : few) {
            for (std::size_t digit = 0; digit < kDigits; ++digit) {
                --starts[digit][ByteAt(row, KeyBytes[digit])];
            }
        }
        from = keep;
        to = keep == out + few.size() ? rows.data() : out + few.size();
    }
    if (kept != 0) {
        [&]<std::size_t... Digit>(std::index_sequence<Digit...>)
        {
            ((RadixPass<KeyBytes[Digit]>(from, to, kept, starts[Digit]) ? (std::swap(from, to), 0) : 0), ...);
        }
        (std::make_index_sequence<kDigits>{});
    }
    if (few.empty()) {
        if (from != out) {
            std::memcpy(out, from, count * sizeof(Row));
        }
        return;
    }
    std::stable_sort(few.begin(), few.end(), KeyLess<KeyBytes, Row>);
    // No kept row has a set-aside row's key, since it differs in a byte every
    // kept row shares; so each lands before the first kept row above it.
    std::size_t taken = 0;
    for (std::size_t placed = 0; placed < few.size(); ++placed) {
        const std::size_t next =
            std::lower_bound(from + taken, from + kept, few[placed], KeyLess<KeyBytes, Row>) - from;
        std::memmove(out + taken + placed, from + taken, (next - taken) * sizeof(Row));
        out[next + placed] = few[placed];
        taken = next;
    }
    if (out + taken + few.size() != from + taken) {
        std::memmove(out + taken + few.size(), from + taken, (kept - taken) * sizeof(Row));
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
