#include "session/session_server.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "session/gui_runner.h"
#include "session/peer_directory.h"
#include "session/request_handlers.h"
#include "session/unix_socket.h"
#include "windows/message_queue.h"

namespace ce::session {

namespace {

// How long a connected client may take to send its request.
constexpr std::chrono::seconds kRequestBound{2};
// Connections served at once; more are closed as they come, so a crowd of
// silent peers costs the others nothing but the refusals.
constexpr int kMostConnections = 32;

// The connections being served, each on its own thread.
class Workers {
public:
    bool TryEnter()
    {
        std::lock_guard lock(mutex_);
        if (active_ >= kMostConnections)
            return false;
        ++active_;
        return true;
    }
    void Leave()
    {
        std::lock_guard lock(mutex_);
        --active_;
        idle_.notify_all();
    }
    // Waits until every connection is done; each is bounded by its own
    // deadline and by the session's stop.
    void WaitAll()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return active_ == 0; });
    }
    // A forked child has none of the threads.
    void ForgetAfterFork() { active_ = 0; }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int active_ = 0;
};

// One request and its reply; a peer that says nothing within the bound, or
// hangs up, is dropped.
void ServeConnection(UniqueFd connection, int stop, const std::shared_ptr<ce::windows::MessageQueue>& queue)
{
    std::vector<std::uint8_t> request;
    if (ReceiveFrame(connection.Get(), request, Clock::now() + kRequestBound) != IoResult::Done)
        return;
    GuiRunner runner(queue, connection.Get(), stop);
    auto reply = HandleRequest(request, runner);
    if (!reply.empty())
        SendFrame(connection.Get(), reply, Clock::now() + kRequestBound);
}

void Serve(int listener, int stop, std::shared_ptr<ce::windows::MessageQueue> queue, Workers& workers)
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
        if (!connection || !SameUserPeer(connection.Get()) || !workers.TryEnter())
            continue;
        try {
            std::thread([connection = std::move(connection), stop, queue, &workers]() mutable {
                ServeConnection(std::move(connection), stop, queue);
                workers.Leave();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: this connection closes unserved.
            workers.Leave();
        }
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
    Workers workers;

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
        workers.WaitAll();
        listener.Reset();
        stop.Reset();
        joined = false;
    }

    // A forked child has none of its parent's threads and must not remove
    // its parent's socket; it starts afresh.
    void ForgetAfterFork()
    {
        thread = nullptr;
        workers.ForgetAfterFork();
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
                                     ce::windows::MessageQueue::ForCurrentThread(), std::ref(session.workers));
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
