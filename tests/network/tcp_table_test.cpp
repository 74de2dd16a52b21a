#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "iphlpapi.h"
#include "network/loopback.h"

namespace {

using namespace network_test;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

using TcpTable = PrivateNetworkTest;

std::string Port(int fd)
{
    return std::to_string(ntohs(LocalEndpoint(fd).sin_port));
}

TEST_F(TcpTable, ListenersAndConnectionsAppearWithTheirStates)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    UniqueFd anyListener = TcpListener(Endpoint("0.0.0.0", 4001));
    Connection connection = Connect(listener.Get());
    std::string client = "127.0.0.1:" + Port(connection.client.Get());

    // Both ends of the connection are on this machine, so it gives two rows that mirror each
    // other. State 2 is listening and 5 is established.
    EXPECT_THAT(FetchTcpTable(false),
                UnorderedElementsAre("2 127.0.0.1:4000 0.0.0.0:0", "2 0.0.0.0:4001 0.0.0.0:0",
                                     "5 " + client + " 127.0.0.1:4000", "5 127.0.0.1:4000 " + client));
}

// The client closes first, so its end waits in state 7 while the server's end sits in state 8.
// When the server closes too, its row vanishes and the client's lingers in state 11. The listener
// is closed beforehand to keep its row out of the exact lists.
TEST_F(TcpTable, ClosingConnectionsPassThroughTheClosingStates)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    Connection connection = Connect(listener.Get());
    listener.Reset();
    std::string client = "127.0.0.1:" + Port(connection.client.Get());

    connection.client.Reset();
    // The kernel can move the states on after the close returns, so one read might come too early.
    // The server's row is expected first because its port 4000 sorts below the client's
    // system-chosen port.
    EXPECT_TRUE(Eventually([&] {
        return FetchTcpTable(true) ==
               std::vector<std::string>{"8 127.0.0.1:4000 " + client, "7 " + client + " 127.0.0.1:4000"};
    })) << ::testing::PrintToString(FetchTcpTable(true));

    connection.server.Reset();
    EXPECT_TRUE(Eventually([&] {
        return FetchTcpTable(true) == std::vector<std::string>{"11 " + client + " 127.0.0.1:4000"};
    })) << ::testing::PrintToString(FetchTcpTable(true));
}

TEST_F(TcpTable, OrderFlagSortsNumericallyByLocalThenRemoteEndpoint)
{
    // Chosen so that comparing the raw network-order fields gives another order.
    UniqueFd low = TcpListener(Endpoint("127.0.0.1", 2));
    // On a little-endian machine port 2 is held as 0x0200 and port 256 as 0x0001, so a raw
    // comparison would put 256 first.
    UniqueFd high = TcpListener(Endpoint("127.0.0.1", 256));
    UniqueFd farther = TcpListener(Endpoint("127.0.1.0", 1));
    sockaddr_in from1 = Endpoint("127.0.1.0", 5);
    sockaddr_in from2 = Endpoint("127.0.0.2", 5);
    sockaddr_in from3 = Endpoint("127.0.0.2", 260);
    Connection c1 = Connect(low.Get(), &from1);
    Connection c2 = Connect(low.Get(), &from2);
    Connection c3 = Connect(low.Get(), &from3);

    EXPECT_THAT(FetchTcpTable(true),
                ElementsAre("2 127.0.0.1:2 0.0.0.0:0", "5 127.0.0.1:2 127.0.0.2:5", "5 127.0.0.1:2 127.0.0.2:260",
                            "5 127.0.0.1:2 127.0.1.0:5", "2 127.0.0.1:256 0.0.0.0:0", "5 127.0.0.2:5 127.0.0.1:2",
                            "5 127.0.0.2:260 127.0.0.1:2", "2 127.0.1.0:1 0.0.0.0:0", "5 127.0.1.0:5 127.0.0.1:2"));
}

TEST_F(TcpTable, RawFieldsHoldNetworkOrderWithPortsInTheLowHalf)
{
    UniqueFd listener = TcpListener(Endpoint("127.1.2.3", 0x1234));
    DWORD size = 0;
    ASSERT_EQ(GetTcpTable(nullptr, &size, FALSE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    auto block = std::make_unique<std::byte[]>(size);
    auto* table = reinterpret_cast<MIB_TCPTABLE*>(block.get());
    ASSERT_EQ(GetTcpTable(table, &size, FALSE), static_cast<DWORD>(NO_ERROR));
    ASSERT_EQ(table->dwNumEntries, 1u);
    // Read byte by byte, the address shows its network order whatever the byte order of the host.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&table->table[0].dwLocalAddr);
    EXPECT_EQ(bytes[0], 127);
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(table->table[0].dwLocalPort, DWORD{htons(0x1234)});
    EXPECT_EQ(table->table[0].dwState, DWORD{MIB_TCP_STATE_LISTEN});
}

struct SizeCase {
    const char* name;
    bool withBlock;
    int sizeAdjust; // against the exact size
    DWORD expected;
};

class TcpTableSize : public PrivateNetworkTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TcpTableSize, AnswersBySizeOfTheBlock)
{
    UniqueFd a = TcpListener(Endpoint("127.0.0.1", 4000));
    UniqueFd b = TcpListener(Endpoint("127.0.0.1", 4001));
    // A 4-byte row count and two rows of 20 bytes: 44.
    const DWORD exact = 4 + 20 * 2;
    const SizeCase& c = GetParam();
    // A negative adjustment wraps in unsigned arithmetic and still gives the right size: 44 with
    // -1 is 43.
    DWORD size = exact + c.sizeAdjust;
    // The block really has 108 bytes, so even the largest size claimed, 44 + 64, is backed by
    // memory.
    auto block = std::make_unique<std::byte[]>(exact + 64);
    auto* table = c.withBlock ? reinterpret_cast<MIB_TCPTABLE*>(block.get()) : nullptr;

    EXPECT_EQ(GetTcpTable(table, &size, TRUE), c.expected);
    // A refusal must report the exact size, even when the caller claimed more: a null block with
    // 1044 comes back as 44.
    if (c.expected == ERROR_INSUFFICIENT_BUFFER) {
        EXPECT_EQ(size, exact);
    } else {
        EXPECT_EQ(table->dwNumEntries, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpTableSize,
                         ::testing::Values(SizeCase{"NullBlock", false, 0, ERROR_INSUFFICIENT_BUFFER},
                                           SizeCase{"NullBlockWithRoomyCount", false, 1000, ERROR_INSUFFICIENT_BUFFER},
                                           SizeCase{"ShortBlock", true, -1, ERROR_INSUFFICIENT_BUFFER},
                                           SizeCase{"ExactBlock", true, 0, NO_ERROR},
                                           SizeCase{"LargerBlock", true, 64, NO_ERROR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpTable, NullSizeIsAnInvalidParameter)
{
    MIB_TCPTABLE table{};
    EXPECT_EQ(GetTcpTable(&table, nullptr, FALSE), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(TcpTable, SocketOpenedBetweenTheTwoCallsAsksForMoreRoomAgain)
{
    UniqueFd first = TcpListener(Endpoint("127.0.0.1", 4000));
    DWORD size = 0;
    ASSERT_EQ(GetTcpTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // One row: 4 + 20. The second listener then raises the need to 44, which the 24-byte block
    // cannot hold.
    ASSERT_EQ(size, 24u);

    UniqueFd second = TcpListener(Endpoint("127.0.0.1", 4001));
    auto block = std::make_unique<std::byte[]>(size);
    EXPECT_EQ(GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(block.get()), &size, TRUE),
              static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 44u);
}

TEST_F(TcpTable, SocketClosedBetweenTheTwoCallsIsGoneFromTheTable)
{
    UniqueFd kept = TcpListener(Endpoint("127.0.0.1", 4000));
    UniqueFd closed = TcpListener(Endpoint("127.0.0.1", 4001));
    DWORD size = 0;
    ASSERT_EQ(GetTcpTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    closed.Reset();
    auto block = std::make_unique<std::byte[]>(size);
    auto* table = reinterpret_cast<MIB_TCPTABLE*>(block.get());
    ASSERT_EQ(GetTcpTable(table, &size, TRUE), static_cast<DWORD>(NO_ERROR));
    // The block still has room for two rows, so the row count, not the block's size, tells how
    // many are valid.
    ASSERT_EQ(table->dwNumEntries, 1u);
    EXPECT_EQ(Describe(table->table[0]), "2 127.0.0.1:4000 0.0.0.0:0");
}

} // namespace
