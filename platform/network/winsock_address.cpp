// Dotted-decimal text and byte order for IPv4 addresses.
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "winsock.h"

namespace {

constexpr bool kHostIsNetworkOrder = std::endian::native == std::endian::big;

constexpr std::uint16_t Swap16(std::uint16_t value)
{
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

constexpr std::uint32_t Swap32(std::uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// Each byte's decimal text and a dot after it, so that an address is written
// a byte at a time in one copy without dividing; a refresh writes two a row.
struct ByteText {
    char text[4];
    unsigned char length; // the digits alone
};

constexpr std::array<ByteText, 256> MakeByteTexts()
{
    std::array<ByteText, 256> texts{};
    for (unsigned value = 0; value < 256; ++value) {
        ByteText& entry = texts[value];
        if (value >= 100)
            entry.text[entry.length++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            entry.text[entry.length++] = static_cast<char>('0' + value / 10 % 10);
        entry.text[entry.length++] = static_cast<char>('0' + value % 10);
        entry.text[entry.length] = '.';
    }
    return texts;
}

constexpr std::array<ByteText, 256> kByteTexts = MakeByteTexts();

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The C locale's white space, which ends an address as the classic parser has it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// One part: decimal, octal after a leading 0, or hexadecimal after 0x; it
// must start with a digit and fit in 32 bits.
std::optional<std::uint32_t> ParsePart(const char*& cursor)
{
    if (!IsDigit(*cursor))
        return std::nullopt;
    unsigned base = 10;
    if (*cursor == '0') {
        base = 8;
        if (cursor[1] == 'x' || cursor[1] == 'X') {
            base = 16;
            cursor += 2;
            if (DigitValue(*cursor) >= 16)
                return std::nullopt;
        }
    }
    std::uint64_t value = 0;
    for (int digit; (digit = DigitValue(*cursor)) < static_cast<int>(base); ++cursor) {
        value = value * base + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The classic forms a, a.b, a.b.c and a.b.c.d; the last part fills the bytes
// the earlier ones leave. Host byte order.
std::optional<std::uint32_t> ParseDotted(const char* text)
{
    std::array<std::uint32_t, 4> parts{};
    std::size_t count = 0;
    for (const char* cursor = text;;) {
        const auto part = ParsePart(cursor);
        if (!part)
            return std::nullopt;
        parts[count++] = *part;
        if (*cursor == '.' && count < parts.size()) {
            ++cursor;
            continue;
        }
        if (*cursor != '\0' && !IsSpace(*cursor))
            return std::nullopt;
        break;
    }
    std::uint32_t address = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF)
            return std::nullopt;
        address |= parts[i] << (24 - 8 * i);
    }
    const unsigned lastBits = 32 - 8 * static_cast<unsigned>(count - 1);
    const std::uint32_t last = parts[count - 1];
    if (lastBits < 32 && last >> lastBits != 0)
        return std::nullopt;
    return address | last;
}

} // namespace

char* ce_winsock::inet_ntoa(struct in_addr address)
{
    // "255.255.255.255" and its terminator.
    thread_local std::array<char, 16> text;
    const unsigned char bytes[4] = {address.S_un.S_un_b.s_b1, address.S_un.S_un_b.s_b2, address.S_un.S_un_b.s_b3,
                                    address.S_un.S_un_b.s_b4};
    char* cursor = text.data();
    for (unsigned char byte : bytes) {
        const ByteText& digits = kByteTexts[byte];
        std::memcpy(cursor, digits.text, sizeof digits.text);
        cursor += digits.length + 1;
    }
    cursor[-1] = '\0';
    return text.data();
}

std::uint32_t ce_winsock::inet_addr(const char* text)
{
    if (text == nullptr)
        return INADDR_NONE;
    const auto address = ParseDotted(text);
    return address ? htonl(*address) : INADDR_NONE;
}

unsigned short ce_winsock::ntohs(unsigned short value)
{
    return kHostIsNetworkOrder ? value : Swap16(value);
}

unsigned short ce_winsock::htons(unsigned short value)
{
    return ntohs(value);
}

std::uint32_t ce_winsock::ntohl(std::uint32_t value)
{
    return kHostIsNetworkOrder ? value : Swap32(value);
}

std::uint32_t ce_winsock::htonl(std::uint32_t value)
{
    return ntohl(value);
}
