/*
 * Checks SetTcpEntry against live loopback connections: a delete request must cut the named
 * connection at both ends, and a refused request must leave it usable. Each test opens a listener,
 * connects to it, turns the two endpoints into a row and then looks at the return code and at the
 * sockets themselves. Tests that change the process's privileges or user namespace do so in a
 * forked child, which reports through its exit status or a pipe.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "iphlpapi.h"
#include "network/loopback.h"
#include "support/netns.h"

namespace {

using namespace network_test;
using ::testing::Contains;
using ::testing::Not;

using SetTcpEntryTest = PrivateNetworkTest;

// Addresses and ports are copied as the sockets hold them, in network byte order, so no conversion
// may be added here. The default state is the one that asks for deletion.
MIB_TCPROW RowFor(const sockaddr_in& local, const sockaddr_in& remote, DWORD state = MIB_TCP_STATE_DELETE_TCB)
{
    return MIB_TCPROW{state, local.sin_addr.s_addr, local.sin_port, remote.sin_addr.s_addr, remote.sin_port};
}

MIB_TCPROW ClientRow(const Connection& connection)
{
    return RowFor(LocalEndpoint(connection.client.Get()), LocalEndpoint(connection.server.Get()));
}

// An orderly close gives 0 just as received data does, so only a connection that was broken yields
// an error code.
int ReadError(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, 0) < 0 ? errno : 0;
}

TEST_F(SetTcpEntryTest, DeleteCutsTheConnectionAtBothEnds)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    Connection connection = Connect(listener.Get());
    MIB_TCPROW row = ClientRow(connection);

    ASSERT_EQ(SetTcpEntry(&row), static_cast<DWORD>(NO_ERROR));
    // The two codes differ because the client's own socket is aborted locally, while the server
    // learns of it from the reset sent to it.
    EXPECT_EQ(ReadError(connection.client.Get()), ECONNABORTED);
    EXPECT_EQ(ReadError(connection.server.Get()), ECONNRESET);
    EXPECT_THAT(FetchTcpTable(true),
                Not(Contains(Describe(MIB_TCPROW{MIB_TCP_STATE_ESTAB, row.dwLocalAddr, row.dwLocalPort,
                                                 row.dwRemoteAddr, row.dwRemotePort}))));
}

TEST_F(SetTcpEntryTest, UnknownConnectionIsNotFoundAndTheListenerStays)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    Connection connection = Connect(listener.Get());
    // Same local endpoint as the listener, so only an exact match may act.
    MIB_TCPROW row = RowFor(Endpoint("127.0.0.1", 4000), Endpoint("127.0.0.9", 999));

    EXPECT_EQ(SetTcpEntry(&row), static_cast<DWORD>(ERROR_NOT_FOUND));
    // The leading 2 is the MIB listen state.
    EXPECT_THAT(FetchTcpTable(true), Contains("2 127.0.0.1:4000 0.0.0.0:0"));
    // MSG_NOSIGNAL turns a broken connection into a result of -1; otherwise SIGPIPE could end the
    // whole test program.
    EXPECT_EQ(::send(connection.client.Get(), "x", 1, MSG_NOSIGNAL), 1);
}

class SetTcpEntryState : public PrivateNetworkTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(SetTcpEntryState, OtherThanDeleteIsAnInvalidParameter)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    Connection connection = Connect(listener.Get());
    MIB_TCPROW row = ClientRow(connection);
    row.dwState = GetParam();

    EXPECT_EQ(SetTcpEntry(&row), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(::send(connection.client.Get(), "x", 1, MSG_NOSIGNAL), 1);
}

// 0 and 13 lie just outside the MIB states 1 to 12; the named ones are real states that a caller
// may not set.
INSTANTIATE_TEST_SUITE_P(States, SetTcpEntryState,
                         ::testing::Values(0u, MIB_TCP_STATE_CLOSED, MIB_TCP_STATE_ESTAB, MIB_TCP_STATE_TIME_WAIT,
                                           13u));

// Clears CAP_NET_ADMIN from the calling process's effective set.
bool DropNetAdmin()
{
    // Version 3 splits the capabilities over two 32-bit elements, hence the array of two; pid 0
    // means the caller.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // The sets were read first so that the other bits go back unchanged. CAP_NET_ADMIN is 12, so
    // this clears bit 12 of element 0.
    data[CAP_TO_INDEX(CAP_NET_ADMIN)].effective &= ~CAP_TO_MASK(CAP_NET_ADMIN);
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(SetTcpEntryTest, WithoutNetAdminAccessIsDeniedAndNothingChanges)
{
    UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
    Connection connection = Connect(listener.Get());
    MIB_TCPROW row = ClientRow(connection);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dropping the capability in the child leaves the parent able to finish its checks. The
        // status keeps 8 bits: access denied is 5 and fits, and 255 marks a failed drop.
        _exit(DropNetAdmin() ? static_cast<int>(SetTcpEntry(&row)) : 255);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ERROR_ACCESS_DENIED);
    EXPECT_EQ(::send(connection.client.Get(), "x", 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(::send(connection.server.Get(), "y", 1, MSG_NOSIGNAL), 1);
}

// In a user namespace of its own (an ordinary user's way, taken here
// whoever runs the test) the test is root and holds CAP_NET_ADMIN over its
// network: a delete cuts the connection. What the child saw, as text.
std::string DeleteInOwnUserNamespace()
{
    if (auto why = testing_support::EnterPrivateNetworkAsOwnUser())
        return "no user namespace: " + *why;
    if (::geteuid() != 0)
        return "uid " + std::to_string(::geteuid()) + " in its namespace, not root";
    // Exceptions become text here, so that none unwinds into the forked copy of the test runner.
    try {
        UniqueFd listener = TcpListener(Endpoint("127.0.0.1", 4000));
        Connection connection = Connect(listener.Get());
        MIB_TCPROW row = ClientRow(connection);
        const DWORD result = SetTcpEntry(&row);
        if (result != NO_ERROR)
            return "SetTcpEntry answered " + std::to_string(result);
        return ReadError(connection.client.Get()) == ECONNABORTED ? "cut" : "the connection stayed";
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

TEST(SetTcpEntryInOwnUserNamespace, DeleteCutsTheConnection)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        const std::string saw = DeleteInOwnUserNamespace();
        _exit(::write(ends[1], saw.data(), saw.size()) == static_cast<ssize_t>(saw.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    std::string saw;
    char buffer[512];
    // Ends only when no write end is left open, which is why the parent closes its own first.
    // Reading before waitpid also keeps the child from blocking on a full pipe.
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        saw.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child is already reaped here, so skipping leaves no process behind.
    if (saw.starts_with("no user namespace: "))
        GTEST_SKIP() << saw;
    EXPECT_EQ(saw, "cut");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
