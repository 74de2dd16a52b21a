/*
 * Checks the counting of WSAStartup and WSACleanup, the versions accepted, and the last error kept
 * for each thread. Whether the layer is started is seen from outside, through a lookup with an
 * unsupported family: it gives WSAEAFNOSUPPORT when started and WSANOTINITIALISED when not. The
 * count belongs to the process, so the fixture brings it to zero both before and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "winsock.h"

namespace {

// Ends every start-up left by an earlier test, so each test starts unstarted.
void EndAllStartups()
{
    while (WSACleanup() == 0) {
    }
}

// A call that needs the layer started and fails early on a bad family either way.
int ProbeError()
{
    const char address[4] = {127, 0, 0, 1};
    EXPECT_EQ(gethostbyaddr(address, 4, AF_UNSPEC), nullptr);
    return WSAGetLastError();
}

class WinsockStartup : public ::testing::Test {
protected:
    void SetUp() override { EndAllStartups(); }
    void TearDown() override { EndAllStartups(); }
};

struct VersionCase {
    WORD requested;
    int result;
};

TEST_F(WinsockStartup, GrantsOneOneToRequestsOfOneOneAndAbove)
{
    // The low byte is the major version and the high byte the minor, so 0x0201 asks for 1.2. The
    // major version decides first: 0x0002 (2.0) is accepted, while 0xFF00 (0.255) is not.
    const VersionCase cases[] = {
        {0x0101, 0},                  // 1.1
        {0x0202, 0},                  // 2.2
        {0x0201, 0},                  // 1.2
        {0x0002, 0},                  // 2.0
        {0xFFFF, 0},                  // 255.255
        {0x0001, WSAVERNOTSUPPORTED}, // 1.0
        {0x0100, WSAVERNOTSUPPORTED}, // 0.1
        {0xFF00, WSAVERNOTSUPPORTED}, // 0.255
        {0x0000, WSAVERNOTSUPPORTED},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "requested 0x" << c.requested);
        WSADATA data;
        // Filling the record with a nonzero pattern shows that the call writes the fields itself,
        // also when it refuses the version.
        std::memset(&data, 0xAB, sizeof data);
        EXPECT_EQ(WSAStartup(c.requested, &data), c.result);
        EXPECT_EQ(data.wVersion, 0x0101);
        EXPECT_EQ(data.wHighVersion, 0x0101);
        EXPECT_GT(std::strlen(data.szDescription), 0u);
        EXPECT_LT(std::strlen(data.szDescription), sizeof data.szDescription);
        EXPECT_GT(std::strlen(data.szSystemStatus), 0u);
        EXPECT_LT(std::strlen(data.szSystemStatus), sizeof data.szSystemStatus);
        EXPECT_EQ(ProbeError(), c.result == 0 ? WSAEAFNOSUPPORT : WSANOTINITIALISED);
        EndAllStartups();
    }
}

TEST_F(WinsockStartup, NullDataIsRefusedAndStartsNothing)
{
    EXPECT_EQ(WSAStartup(0x0101, nullptr), WSAEFAULT);
    EXPECT_EQ(ProbeError(), WSANOTINITIALISED);
}

TEST_F(WinsockStartup, StartupsNestAndEachNeedsItsCleanup)
{
    WSADATA data;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    for (int i = 0; i < 3; ++i) {
        // With i cleanups done, 3 - i start-ups are left, so the layer must still answer as
        // started.
        EXPECT_EQ(ProbeError(), WSAEAFNOSUPPORT) << "after " << i << " cleanups";
        EXPECT_EQ(WSACleanup(), 0);
    }
    EXPECT_EQ(ProbeError(), WSANOTINITIALISED);
    WSASetLastError(0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinsockLastError, BelongsToTheCallingThread)
{
    WSASetLastError(WSAEINVAL);
    int seenByOther = -1;
    std::thread other([&] {
        seenByOther = WSAGetLastError();
        WSASetLastError(WSAHOST_NOT_FOUND);
    });
    other.join();
    // A new thread starts with error 0, and the value it sets does not reach this thread.
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

} // namespace
