#include "session/session_server.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "session/gui_runner.h"
#include "session/peer_directory.h"
#include "session/request_handlers.h"
#include "session/unix_socket.h"
#include "windows/message_queue.h"

namespace ce::session {

namespace {

// How long a connected client may take to send its request.
constexpr std::chrono::seconds kRequestBound{2};

void Serve(int listener, int stop, std::shared_ptr<ce::windows::MessageQueue> queue)
{
    for (;;) {
        pollfd entries[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (entries[1].revents)
            return;
        UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection || !SameUserPeer(connection.Get()))
            continue;
        std::vector<std::uint8_t> request;
        if (ReceiveFrame(connection.Get(), request, Clock::now() + kRequestBound) != IoResult::Done)
            continue;
        GuiRunner runner(queue, connection.Get(), stop);
        auto reply = HandleRequest(request, runner);
        if (!reply.empty())
            SendFrame(connection.Get(), reply, Clock::now() + kRequestBound);
    }
}

struct Session {
    std::mutex mutex;
    bool joined = false;
    pid_t pid = 0;
    std::filesystem::path socketPath;
    UniqueFd listener;
    UniqueFd stop;
    std::thread* thread = nullptr; // left behind, not joined, in a forked child

    ~Session() { Leave(); }

    void Leave()
    {
        std::lock_guard lock(mutex);
        if (!joined)
            return;
        // The name goes first, so no new client finds a socket about to close.
        ::unlink(socketPath.c_str());
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(stop.Get(), &one, sizeof(one));
        if (thread && thread->joinable())
            thread->join();
        delete thread;
        thread = nullptr;
        listener.Reset();
        stop.Reset();
        joined = false;
    }

    // A forked child has none of its parent's threads and must not remove
    // its parent's socket; it starts afresh.
    void ForgetAfterFork()
    {
        thread = nullptr;
        listener.Reset();
        stop.Reset();
        joined = false;
    }
};

Session& TheSession()
{
    static Session session;
    return session;
}

} // namespace

void JoinSession()
{
    Session& session = TheSession();
    std::lock_guard lock(session.mutex);
    if (session.joined)
        return;
    static std::once_flag forkHandler;
    std::call_once(forkHandler, [] { ::pthread_atfork(nullptr, nullptr, [] { TheSession().ForgetAfterFork(); }); });
    session.joined = true; // once tried, never again: a failure is not retried on every window
    if (!PrepareRunFolder())
        return;
    session.pid = ::getpid();
    session.socketPath = SocketPath(session.pid);
    session.listener = ListenAt(session.socketPath);
    session.stop = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!session.listener || !session.stop) {
        std::fprintf(stderr, "desktop session: cannot listen at %s; this process stays alone\n",
                     session.socketPath.c_str());
        session.listener.Reset();
        session.stop.Reset();
        return;
    }
    session.thread = new std::thread(Serve, session.listener.Get(), session.stop.Get(),
                                     ce::windows::MessageQueue::ForCurrentThread());
}

void LeaveSession()
{
    TheSession().Leave();
}

bool InSession()
{
    Session& session = TheSession();
    std::lock_guard lock(session.mutex);
    return session.joined && session.thread != nullptr;
}

} // namespace ce::session
