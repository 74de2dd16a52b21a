/*
 * Fetches the TCP and UDP tables through the two-call protocol and turns each row into text that
 * tests can compare. Both fetches share one template, which picks the row's text form by overload.
 * The fixture enters a private network namespace before a test body runs, so the tables hold that
 * test's sockets and not the host's.
 */
#include "network/loopback.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "network/socket_snapshot.h"
#include "support/netns.h"

namespace network_test {

namespace {

// Address and port are in network order, as the tables hold them. On a little-endian machine port
// 5000 is stored as 0x8813 and ntohs turns it back; a field of 0x00018813 would read "5000+1".
std::string Text(DWORD address, DWORD port)
{
    in_addr raw{address};
    char buffer[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &raw, buffer, sizeof buffer);
    std::string text = std::string(buffer) + ":" + std::to_string(ntohs(static_cast<std::uint16_t>(port)));
    // A port field's high half must be zero; show it when it is not.
    return port >> 16 ? text + "+" + std::to_string(port >> 16) : text;
}

template <class Table, class Get>
std::vector<std::string> Fetch(Get get, bool order)
{
    DWORD size = 0;
    // Even an empty table needs room for its entry count, so a null buffer of size 0 must be
    // refused.
    DWORD result = get(nullptr, &size, order);
    if (result != ERROR_INSUFFICIENT_BUFFER) {
        throw std::runtime_error("size query answered " + std::to_string(result));
    }
    auto block = std::make_unique_for_overwrite<std::byte[]>(size);
    auto* table = reinterpret_cast<Table*>(block.get());
    // A socket opened since the size query can make this call fail and throw, so tests open their
    // sockets before they fetch.
    result = get(table, &size, order);
    if (result != NO_ERROR) {
        throw std::runtime_error("fetch answered " + std::to_string(result));
    }
    std::vector<std::string> rows;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        rows.push_back(Describe(table->table[i]));
    }
    return rows;
}

} // namespace

void PrivateNetworkTest::SetUp()
{
    if (auto reason = testing_support::EnterPrivateNetwork()) {
        GTEST_SKIP() << "no private network namespace: " << *reason;
    }
    // Comes after the namespace switch: a snapshot kept from an earlier test describes another
    // namespace's sockets.
    ce::net::ResetSocketSnapshots();
}

std::string Describe(const MIB_TCPROW& row)
{
    return std::to_string(row.dwState) + " " + Text(row.dwLocalAddr, row.dwLocalPort) + " " +
           Text(row.dwRemoteAddr, row.dwRemotePort);
}

std::string Describe(const MIB_UDPROW& row)
{
    return Text(row.dwLocalAddr, row.dwLocalPort);
}

std::vector<std::string> FetchTcpTable(bool order)
{
    return Fetch<MIB_TCPTABLE>(GetTcpTable, order);
}

std::vector<std::string> FetchUdpTable(bool order)
{
    return Fetch<MIB_UDPTABLE>(GetUdpTable, order);
}

bool Eventually(const std::function<bool()>& condition)
{
    // The condition is checked before the clock, so one that already holds returns without
    // sleeping, even if the check itself was slow.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace network_test
