// Sockets and table fetches for the network tests, which run in a private
// namespace where the test opens every socket itself.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "iphlpapi.h"
#include "support/sockets.h"

namespace network_test {

// Each test starts in a fresh namespace of its own, with no kept snapshot.
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// The sockets come from the shared test support.
using testing_support::Accept;
using testing_support::Checksum;
using testing_support::Connect;
using testing_support::Connection;
using testing_support::Endpoint;
using testing_support::LocalEndpoint;
using testing_support::PingSelf;
using testing_support::TcpConnect;
using testing_support::TcpListener;
using testing_support::UdpSocket;
using testing_support::UniqueFd;

// Rows as "state address:port address:port" text, so that expectations and
// failure output read like netstat.
std::string Describe(const MIB_TCPROW& row);
std::string Describe(const MIB_UDPROW& row);

// The two-call fetch as the query core does it; throws on any other result.
std::vector<std::string> FetchTcpTable(bool order);
std::vector<std::string> FetchUdpTable(bool order);

// Polls the condition until it holds or several seconds pass; the kernel
// may finish a state change on loopback after the call that caused it.
bool Eventually(const std::function<bool()>& condition);

} // namespace network_test
