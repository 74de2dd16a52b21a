// The socket counts a table fetch compares, read from files kept open from
// one read to the next: they follow the thread into another namespace.
#include <gtest/gtest.h>

#include <vector>

#include "network/loopback.h"
#include "network/socket_counts.h"
#include "support/netns.h"

namespace {

using namespace network_test;
using SocketCountFiles = PrivateNetworkTest;

TEST_F(SocketCountFiles, CountWhatIsOpenNowAtEveryRead)
{
    std::vector<UniqueFd> listeners;
    for (int port = 4000; port < 4003; ++port) {
        listeners.push_back(TcpListener(Endpoint("127.0.0.1", port)));
        auto counts = ce::net::ReadSocketCounts(ce::net::Transport::Tcp);
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->inUse, static_cast<long long>(listeners.size()));
    }
}

TEST_F(SocketCountFiles, FollowTheThreadIntoAnotherNamespace)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    auto here = ce::net::ReadSocketCounts(ce::net::Transport::Tcp);
    ASSERT_TRUE(here);
    ASSERT_EQ(here->inUse, 1);

    // No reset in between: the files kept open belong to the first namespace.
    ASSERT_EQ(testing_support::EnterPrivateNetwork(), std::nullopt);
    auto there = ce::net::ReadSocketCounts(ce::net::Transport::Tcp);
    ASSERT_TRUE(there);
    EXPECT_EQ(there->inUse, 0);
}

} // namespace
