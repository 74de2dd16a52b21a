/*
 * Checks GetUdpTable on sockets that each test binds itself: which sockets are listed, in what
 * order, and how the size is negotiated. Rows carry only a local endpoint, so the text form has no
 * state or remote part. As the lists and sizes are exact, no other bound UDP socket may be visible
 * to a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "iphlpapi.h"
#include "network/loopback.h"

namespace {

using namespace network_test;
using ::testing::ElementsAre;

using UdpTable = PrivateNetworkTest;

TEST_F(UdpTable, BoundSocketsAppearInNumericOrder)
{
    UniqueFd a = UdpSocket(Endpoint("127.0.0.1", 256));
    UniqueFd b = UdpSocket(Endpoint("0.0.0.0", 5353));
    UniqueFd c = UdpSocket(Endpoint("127.0.0.1", 2));
    UniqueFd d = UdpSocket(Endpoint("127.0.1.0", 1));
    // Not bound, so not in the table.
    UniqueFd unbound(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));

    EXPECT_THAT(FetchUdpTable(true), ElementsAre("0.0.0.0:5353", "127.0.0.1:2", "127.0.0.1:256", "127.0.1.0:1"));
}

TEST_F(UdpTable, SizeProtocolCountsEightBytesARow)
{
    UniqueFd a = UdpSocket(Endpoint("127.0.0.1", 53));
    UniqueFd b = UdpSocket(Endpoint("127.0.0.1", 54));
    DWORD size = 0;
    ASSERT_EQ(GetUdpTable(nullptr, &size, FALSE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(size, 4u + 8u * 2u);

    auto block = std::make_unique<std::byte[]>(size);
    auto* table = reinterpret_cast<MIB_UDPTABLE*>(block.get());
    // A separate copy, because the refused call writes the needed size back and the later call
    // needs the original 20.
    DWORD shortSize = size - 1;
    EXPECT_EQ(GetUdpTable(table, &shortSize, FALSE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(shortSize, size);
    EXPECT_EQ(GetUdpTable(table, &size, FALSE), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(table->dwNumEntries, 2u);
    EXPECT_EQ(GetUdpTable(table, nullptr, FALSE), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(UdpTable, SocketBoundBetweenTheTwoCallsAsksForMoreRoomAgain)
{
    UniqueFd a = UdpSocket(Endpoint("127.0.0.1", 53));
    DWORD size = 0;
    ASSERT_EQ(GetUdpTable(nullptr, &size, FALSE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    UniqueFd b = UdpSocket(Endpoint("127.0.0.1", 54));
    // This block has 12 bytes, for one row; two rows need 20.
    auto block = std::make_unique<std::byte[]>(size);
    EXPECT_EQ(GetUdpTable(reinterpret_cast<MIB_UDPTABLE*>(block.get()), &size, FALSE),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 4u + 8u * 2u);
}

} // namespace
