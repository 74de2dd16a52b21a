#include "session/session_server.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "session/connection_loop.h"
#include "session/peer_directory.h"
#include "session/published_listing.h"
#include "session/unix_socket.h"
#include "session/window_listing.h"
#include "windows/message_queue.h"
#include "windows/window_manager.h"

namespace ce::session {

namespace {

// Set once the session object is gone at exit, for windows destroyed later.
constinit std::atomic<bool> sessionGone{false};

struct Session {
    std::mutex mutex;
    bool joined = false;
    std::filesystem::path socketPath;
    std::unique_ptr<ConnectionLoop> loop;
    std::unique_ptr<std::thread> thread;

    // The listing is written from the windows' threads as they change.
    std::mutex publishMutex;
    bool publishing = false;
    std::string program;
    std::filesystem::path listingPath;
    PublishedListing listing;

    ~Session()
    {
        Leave();
        sessionGone = true;
    }

    void Publish()
    {
        std::lock_guard lock(publishMutex);
        if (publishing)
            listing.Publish(listingPath, EncodeListing(CollectOwnListing(program)));
    }

    void Leave()
    {
        std::lock_guard lock(mutex);
        if (!joined)
            return;
        // The name goes first, so no new client finds a socket about to close.
        if (!socketPath.empty())
            ::unlink(socketPath.c_str());
        if (loop)
            loop->Stop();
        if (thread && thread->joinable())
            thread->join();
        thread.reset();
        loop.reset();
        {
            std::lock_guard publishLock(publishMutex);
            publishing = false;
            listing.Withdraw();
        }
        joined = false;
    }

    // A forked child has none of its parent's threads and must not remove
    // its parent's files; it starts afresh, leaving the parent's loop be.
    void ForgetAfterFork()
    {
        [[maybe_unused]] auto* thread = this->thread.release();
        [[maybe_unused]] auto* loop = this->loop.release();
        listing.ForgetAfterFork();
        publishing = false;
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
    static std::once_flag once;
    std::call_once(once, [] {
        ::pthread_atfork(nullptr, nullptr, [] { TheSession().ForgetAfterFork(); });
        ce::windows::WindowManager::Instance().AddTopLevelObserver([] { PublishWindows(); });
    });
    session.joined = true; // once tried, never again: a failure is not retried on every window
    if (!PrepareRunFolder())
        return;
    SweepRunFolder();
    pid_t pid = ::getpid();
    // The listing first: a socket in the folder always has one beside it.
    {
        std::lock_guard publishLock(session.publishMutex);
        session.program = OwnProgramName();
        session.listingPath = ListingPath(pid);
        session.publishing = true;
        session.listing.Publish(session.listingPath, EncodeListing(CollectOwnListing(session.program)));
    }
    session.socketPath = SocketPath(pid);
    Expected<UniqueFd> listener = Listen(session.socketPath);
    auto loop = std::make_unique<ConnectionLoop>(listener ? std::move(*listener) : UniqueFd(),
                                                 ce::windows::MessageQueue::ForCurrentThread());
    auto stayAlone = [&session](const std::string& why) {
        std::fprintf(stderr, "desktop session: %s; this process stays alone\n", why.c_str());
        ::unlink(session.socketPath.c_str());
        std::lock_guard publishLock(session.publishMutex);
        session.publishing = false;
        session.listing.Withdraw();
    };
    if (!loop->Ready())
        return stayAlone(listener ? "cannot listen at " + session.socketPath.string() : listener.error().message);
    try {
        session.thread = std::make_unique<std::thread>([loop = loop.get()] { loop->Run(); });
    } catch (const std::system_error&) {
        return stayAlone("no thread to serve " + session.socketPath.string());
    }
    session.loop = std::move(loop);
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

void PublishWindows()
{
    if (!sessionGone)
        TheSession().Publish();
}

} // namespace ce::session
