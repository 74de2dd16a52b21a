/*
 * Checks the address text and byte order functions of winsock.h, which need no WSAStartup here.
 * inet_addr is tried on a table of fixed cases and then on random text, where a reference reading
 * of the same text decides the expected result. inet_ntoa is checked on fixed values, by a round
 * trip through inet_addr, and for the buffer it returns. Addresses are written as four bytes in
 * the order they are read, so the expectations do not depend on the host's byte order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "winsock.h"
#include "network/inet_aton_reference.h"

namespace {

using Bytes = std::array<unsigned char, 4>;

in_addr FromBytes(const Bytes& bytes)
{
    // Copying the bytes unchanged leaves s_addr in network order, the form in which inet_addr
    // returns an address.
    in_addr address{};
    std::memcpy(&address.s_addr, bytes.data(), bytes.size());
    return address;
}

struct ParseCase {
    const char* text;
    std::optional<Bytes> address; // nothing: INADDR_NONE
};

TEST(InetAddr, ParsesTheClassicDottedForms)
{
    // The last part fills all the bytes that the earlier parts leave: in "10.1.258" the 258 is
    // 0x0102 and gives the bytes 1 and 2. A leading 0 means octal, so 0177 is 127 and "08" is
    // refused; 0x means hexadecimal. White space ends the address, but only after it, so a leading
    // blank is refused.
    const ParseCase cases[] = {
        {"127.0.0.1", Bytes{127, 0, 0, 1}},
        {"0.0.0.0", Bytes{0, 0, 0, 0}},
        {"192.168.1.254", Bytes{192, 168, 1, 254}},
        {"10.1", Bytes{10, 0, 0, 1}},
        {"1.16777215", Bytes{1, 255, 255, 255}},
        {"10.1.258", Bytes{10, 1, 1, 2}},
        {"1.2.65535", Bytes{1, 2, 255, 255}},
        {"2130706433", Bytes{127, 0, 0, 1}},
        {"0x7f.1", Bytes{127, 0, 0, 1}},
        {"0X7F000001", Bytes{127, 0, 0, 1}},
        {"0177.0.0.01", Bytes{127, 0, 0, 1}},
        {"017700000001", Bytes{127, 0, 0, 1}},
        {"0xff.0xFF.0.00", Bytes{255, 255, 0, 0}},
        {"1.2.3.4 and more", Bytes{1, 2, 3, 4}},
        {"1.2.3.4\n", Bytes{1, 2, 3, 4}},
        {"4294967295", std::nullopt}, // 255.255.255.255 is INADDR_NONE itself
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..2", std::nullopt},
        {".1", std::nullopt},
        {"1.", std::nullopt},
        {"256.0.0.1", std::nullopt},
        {"1.2.3.256", std::nullopt},
        {"1.2.65536", std::nullopt},
        {"1.16777216", std::nullopt},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"08", std::nullopt},
        {"1.2.3.09", std::nullopt},
        {"0x", std::nullopt},
        {"0x.1", std::nullopt},
        {"1.2.3.0x100", std::nullopt},
        {"1.2.3.4x", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"localhost", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        // A null text is one of the cases, and it must not be streamed into the trace as a string.
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const std::uint32_t expected = c.address ? FromBytes(*c.address).s_addr : INADDR_NONE;
        EXPECT_EQ(inet_addr(c.text), expected);
    }
}

// Text built from the characters that matter to the parser, compared with the
// C library's own reading of it.
TEST(InetAddr, AgreesWithTheCLibraryOnGeneratedText)
{
    const std::string alphabet = "0123456789.xXafAF \t-";
    // The fixed seed repeats the same texts on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20240501);
    std::uniform_int_distribution<std::size_t> length(0, 14);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // Indexes 0 to 10 of the alphabet are the ten digits and the dot. Every second text uses only
    // these, since text from the full alphabet is seldom a valid address.
    std::uniform_int_distribution<std::size_t> digitsAndDots(0, 10);
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        const std::size_t size = length(random);
        const bool mostlyDotted = i % 2 == 0;
        for (std::size_t k = 0; k < size; ++k)
            text += alphabet[mostlyDotted ? digitsAndDots(random) : pick(random)];
        const auto reference = winsock_test::ReferenceInetAton(text.c_str());
        ASSERT_EQ(inet_addr(text.c_str()), reference.value_or(INADDR_NONE)) << '"' << text << '"';
    }
}

struct TextCase {
    Bytes address;
    const char* text;
};

TEST(InetNtoa, WritesDottedDecimal)
{
    const TextCase cases[] = {
        {{0, 0, 0, 0}, "0.0.0.0"},         {{127, 0, 0, 1}, "127.0.0.1"},   {{255, 255, 255, 255}, "255.255.255.255"},
        {{10, 200, 3, 99}, "10.200.3.99"}, {{1, 22, 133, 4}, "1.22.133.4"},
    };
    for (const TextCase& c : cases)
        EXPECT_STREQ(inet_ntoa(FromBytes(c.address)), c.text);
}

TEST(InetNtoa, RoundTripsThroughInetAddr)
{
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        in_addr address{};
        address.s_addr = static_cast<std::uint32_t>(random());
        ASSERT_EQ(inet_addr(inet_ntoa(address)), address.s_addr) << inet_ntoa(address);
    }
}

// The result of inet_ntoa is valid only until the same thread's next call, so a caller who needs
// it longer must copy it.
TEST(InetNtoa, EachThreadHasOneBufferThatTheNextCallOverwrites)
{
    char* first = inet_ntoa(FromBytes({1, 2, 3, 4}));
    char* second = inet_ntoa(FromBytes({5, 6, 7, 8}));
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "5.6.7.8");

    char* fromOther = nullptr;
    std::thread other([&] { fromOther = inet_ntoa(FromBytes({9, 9, 9, 9})); });
    other.join();
    // The other thread has ended, so its pointer is only compared and not read through.
    EXPECT_NE(fromOther, first);
    EXPECT_STREQ(first, "5.6.7.8");
}

TEST(ByteOrder, NetworkOrderIsBigEndian)
{
    // Spelled out as bytes, the network form is the same on every host, and the functions are not
    // checked merely against each other.
    const unsigned char shortBytes[2] = {0x12, 0x34};
    const unsigned char longBytes[4] = {0x7F, 0x00, 0x20, 0x01};
    std::uint16_t networkShort;
    std::uint32_t networkLong;
    std::memcpy(&networkShort, shortBytes, sizeof networkShort);
    std::memcpy(&networkLong, longBytes, sizeof networkLong);

    EXPECT_EQ(ntohs(networkShort), 0x1234);
    EXPECT_EQ(htons(0x1234), networkShort);
    EXPECT_EQ(ntohl(networkLong), 0x7F002001u);
    EXPECT_EQ(htonl(0x7F002001u), networkLong);
    for (std::uint16_t port : {0, 1, 80, 443, 8080, 65535})
        EXPECT_EQ(ntohs(htons(port)), port);
}

} // namespace
