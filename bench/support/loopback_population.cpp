/*
 * Fills the TCP table with a chosen number of entries by forking children that each open loopback
 * connections to themselves and then sleep. The constructor splits the number among the children,
 * starts them one after another and waits for each one's status byte on a pipe before forking the
 * next. A child's sockets live exactly as long as the child, so the destructor frees them by
 * killing and reaping the children.
 */
#include "support/loopback_population.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "base/unique_fd.h"

namespace bench_support {

namespace {

// A process may hold 20,000 files; each connection held here costs two.
constexpr int kEntriesPerChild = 16000;

// One child: a listener and `connections` loopback connections to it, both
// ends held until the child is killed. Returns only on failure.
char OpenConnections(int index, int connections, int extraListeners, bool resetOnClose, std::vector<ce::UniqueFd>& held)
{
    auto tcpSocket = [] { return ce::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); };
    auto closeWithReset = [resetOnClose](int socket) {
        const linger reset{1, 0};
        if (resetOnClose)
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    };
    // The address stays zero, the wildcard, so one listener accepts connections to whichever 127.x
    // address its child uses.
    sockaddr_in listenAt{};
    listenAt.sin_family = AF_INET;
    listenAt.sin_port = htons(static_cast<uint16_t>(20000 + index));
    held.reserve(2 * static_cast<std::size_t>(connections) + 1 + extraListeners);
    // The first pass makes the listener that takes the connections; an extra one, 1000 ports
    // higher, only adds a table entry.
    for (int l = 0; l <= extraListeners; ++l) {
        ce::UniqueFd listener = tcpSocket();
        sockaddr_in at = listenAt;
        at.sin_port = htons(static_cast<uint16_t>(20000 + index + 1000 * l));
        if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(listener.Get(), 4096) != 0) {
            return 2;
        }
        held.push_back(std::move(listener));
    }
    // Each child talks to its own 127.x address, so no child runs short of
    // ephemeral ports.
    sockaddr_in to = listenAt;
    to.sin_addr.s_addr = htonl(0x7F000001u + static_cast<uint32_t>(index) * 256u);
    const int listener = held.front().Get();
    for (int i = 0; i < connections; ++i) {
        ce::UniqueFd client = tcpSocket();
        // Connecting before accepting in one thread works because the kernel completes the
        // handshake through the listen backlog.
        if (::connect(client.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            return 3;
        }
        ce::UniqueFd server(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (server.Get() < 0) {
            return 4;
        }
        // A linger time of zero makes close send a reset, which skips time-wait.
        closeWithReset(client.Get());
        closeWithReset(server.Get());
        held.push_back(std::move(client));
        held.push_back(std::move(server));
    }
    return 0;
}

[[noreturn]] void HoldConnections(int index, int connections, int extraListeners, bool resetOnClose, int reportFd)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<ce::UniqueFd> held;
    char status = OpenConnections(index, connections, extraListeners, resetOnClose, held);
    // The byte is 0 once everything is open, otherwise the number of the step that failed.
    if (::write(reportFd, &status, 1) != 1 || status != 0) {
        _exit(1);
    }
    for (;;) {
        ::pause();
    }
}

// Soft up to hard: a shell's soft limit of 1,024 would starve the children.
void RaiseFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

LoopbackPopulation::LoopbackPopulation(int entries, bool resetOnClose)
{
    // Must come before the forks, since children inherit the limit.
    RaiseFileLimit();
    const int children = (entries + kEntriesPerChild - 1) / kEntriesPerChild;
    // Listeners take one entry each and connections two, so an odd remainder needs one extra
    // listener. For 40,000 entries: 3 children, 19,998 connections and 1 extra, or 3 + 39,996 + 1.
    const int connections = (entries - children) / 2;
    const int extra = (entries - children) % 2;
    for (int c = 0; c < children; ++c) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            // Returning early leaves ok() false, and the destructor still ends the children
            // already started.
            return;
        }
        ce::UniqueFd readEnd(pipeFds[0]);
        ce::UniqueFd writeEnd(pipeFds[1]);
        const int share = connections / children + (c < connections % children ? 1 : 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            HoldConnections(c, share, c == 0 ? extra : 0, resetOnClose, writeEnd.Get());
        }
        if (pid < 0) {
            return;
        }
        writeEnd.Reset(); // a child that dies unheard then reads as end of file
        children_.push_back(pid);
        char status = 1;
        if (::read(readEnd.Get(), &status, 1) != 1 || status != 0) {
            std::fprintf(stderr, "child %d failed to hold its sockets (%d)\n", c, status);
            return;
        }
    }
    ok_ = true;
}

LoopbackPopulation::~LoopbackPopulation()
{
    // All are killed before the first wait, so they shut down side by side.
    for (pid_t pid : children_) {
        ::kill(pid, SIGKILL);
    }
    for (pid_t pid : children_) {
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace bench_support
