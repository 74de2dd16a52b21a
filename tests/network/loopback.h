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

namespace network_test {

// Each test starts in a fresh namespace of its own, with no kept snapshot.
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override;
};

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// An IPv4 endpoint from a dotted address and a port in host order.
sockaddr_in Endpoint(const char* address, std::uint16_t port);
sockaddr_in LocalEndpoint(int fd);

// Each throws std::system_error when the kernel refuses.
UniqueFd TcpListener(const sockaddr_in& at);
// Connects from an ephemeral port, or from `from` when given.
UniqueFd TcpConnect(const sockaddr_in& to, const sockaddr_in* from = nullptr);
UniqueFd Accept(int listener);
UniqueFd UdpSocket(const sockaddr_in& at);

struct Connection {
    UniqueFd client;
    UniqueFd server;
};
Connection Connect(int listener, const sockaddr_in* from = nullptr);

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
