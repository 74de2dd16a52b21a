#include "session/connection_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "session/wire.h"

namespace ce::session {

namespace {

// epoll tokens below the first connection's.
constexpr std::uint64_t kListenerToken = 0;
constexpr std::uint64_t kStopToken = 1;
constexpr std::uint64_t kWakeToken = 2;
constexpr std::uint64_t kFirstConnection = 16;

// Connections taken on one wake, so a crowd at the door does not starve
// the ones already in.
constexpr int kAcceptsPerWake = 64;

bool AddToEpoll(int epoll, int fd, std::uint64_t token, std::uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = token;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace

ConnectionLoop::ConnectionLoop(UniqueFd listener, std::shared_ptr<ce::windows::MessageQueue> queue)
    : listener_(std::move(listener)), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      nextId_(kFirstConnection),
      workers_(std::move(queue), stop_.Get(), [this](std::uint64_t id, std::vector<std::uint8_t> reply) {
          {
              std::lock_guard lock(finishedMutex_);
              finished_.emplace_back(id, std::move(reply));
          }
          std::uint64_t one = 1;
          [[maybe_unused]] auto written = ::write(wake_.Get(), &one, sizeof(one));
      })
{
    if (!Ready() || !AddToEpoll(epoll_.Get(), listener_.Get(), kListenerToken, EPOLLIN) ||
        !AddToEpoll(epoll_.Get(), stop_.Get(), kStopToken, EPOLLIN) ||
        !AddToEpoll(epoll_.Get(), wake_.Get(), kWakeToken, EPOLLIN))
        epoll_.Reset();
}

ConnectionLoop::~ConnectionLoop()
{
    workers_.Stop();
}

void ConnectionLoop::Stop()
{
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stop_.Get(), &one, sizeof(one));
}

void ConnectionLoop::Run()
{
    constexpr int kEvents = 64;
    epoll_event events[kEvents];
    bool stopping = false;
    while (!stopping) {
        int count = ::epoll_wait(epoll_.Get(), events, kEvents, Timeout());
        if (count < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count; ++i) {
            std::uint64_t token = events[i].data.u64;
            if (token == kStopToken) {
                stopping = true;
            } else if (token == kListenerToken) {
                AcceptAll();
            } else if (token == kWakeToken) {
                TakeFinished();
            } else if (auto found = connections_.find(token); found != connections_.end()) {
                if (found->second.phase == Phase::Reading)
                    Read(token, found->second);
                else if (found->second.phase == Phase::Writing)
                    Write(token, found->second);
            }
        }
        ExpireDeadlines();
        if (listenerPaused_ && Clock::now() >= listenerRetry_)
            PauseListener(false);
    }
    // The stop ends every wait for the windows' thread; the requests being
    // handled come back at once.
    workers_.Stop();
    FlushReplies();
    connections_.clear();
    deadlines_.clear();
}

void ConnectionLoop::FlushReplies()
{
    // A reply made is owed: a close whose program ends right after it was
    // done still tells its client so. Nothing new is taken or read.
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, listener_.Get(), nullptr);
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, stop_.Get(), nullptr);
    TakeFinished();
    std::erase_if(connections_, [this](const auto& entry) {
        if (entry.second.phase == Phase::Writing)
            return false;
        deadlines_.erase({entry.second.deadline, entry.first});
        return true;
    });
    constexpr int kEvents = 64;
    epoll_event events[kEvents];
    while (!connections_.empty()) {
        int count = ::epoll_wait(epoll_.Get(), events, kEvents, Timeout());
        if (count < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count; ++i)
            if (auto found = connections_.find(events[i].data.u64); found != connections_.end())
                Write(found->first, found->second);
        // Each within its reply bound, as while serving.
        ExpireDeadlines();
    }
}

int ConnectionLoop::Timeout() const
{
    std::optional<Clock::time_point> next;
    if (!deadlines_.empty())
        next = deadlines_.begin()->first;
    if (listenerPaused_)
        next = next ? std::min(*next, listenerRetry_) : listenerRetry_;
    if (!next)
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 60'000));
}

void ConnectionLoop::AcceptAll()
{
    for (int accepted = 0; accepted < kAcceptsPerWake; ++accepted) {
        UniqueFd socket(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: from now on connections leave room
                // for the descriptors handling a request takes (its wake-up,
                // a picture's file, the listing), and the peers that have
                // waited longest for their requests give way to make it.
                // With none to give way, the door stays shut until a
                // connection closes.
                const std::size_t had = connections_.size();
                room_ = had > kSpareDescriptors ? had - kSpareDescriptors : 1;
                if (MakeRoom() && connections_.size() < had)
                    continue;
                PauseListener(true);
            }
            return;
        }
        if (!SameUserPeer(socket.Get()) || !MakeRoom())
            continue;
        std::uint64_t id = nextId_++;
        Connection& connection = connections_[id];
        connection.socket = std::move(socket);
        if (!Watch(id, connection, EPOLLIN | EPOLLRDHUP)) {
            connections_.erase(id);
            continue;
        }
        SetDeadline(id, connection, Clock::now() + kRequestBound);
        // A peer that spoke as it connected has its request read at once,
        // before later newcomers can crowd it out.
        Read(id, connection);
    }
}

bool ConnectionLoop::MakeRoom()
{
    while (room_ && connections_.size() >= *room_)
        if (!EvictOldestReader())
            return false;
    return true;
}

bool ConnectionLoop::Watch(std::uint64_t id, Connection& connection, std::uint32_t events)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = id;
    int operation = connection.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (::epoll_ctl(epoll_.Get(), operation, connection.socket.Get(), &event) != 0)
        return false;
    connection.watched = true;
    return true;
}

void ConnectionLoop::SetDeadline(std::uint64_t id, Connection& connection, Clock::time_point deadline)
{
    deadlines_.erase({connection.deadline, id});
    connection.deadline = deadline;
    deadlines_.insert({deadline, id});
}

void ConnectionLoop::Read(std::uint64_t id, Connection& connection)
{
    // No more than the frame can use, so nothing beyond it is taken.
    std::uint8_t buffer[4096];
    while (connection.frame.GetState() == RequestFrame::State::Reading) {
        std::size_t wanted = std::min(connection.frame.Wanted(), sizeof(buffer));
        ssize_t got = ::recv(connection.socket.Get(), buffer, wanted, MSG_DONTWAIT);
        if (got > 0) {
            connection.frame.Take(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // Hung up, or failed, before the request was whole.
        Close(id);
        return;
    }
    if (connection.frame.GetState() == RequestFrame::State::Refused) {
        StartReply(id, connection, ErrorReply(Status::Refused, connection.frame.Refusal()));
        return;
    }
    // Whole: handled off this thread, and not watched meanwhile; the
    // handling itself notices a client that hangs up.
    deadlines_.erase({connection.deadline, id});
    if (connection.watched) {
        ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, connection.socket.Get(), nullptr);
        connection.watched = false;
    }
    connection.phase = Phase::Handling;
    workers_.Submit(id, connection.socket.Get(), connection.frame.TakeRequest());
}

void ConnectionLoop::StartReply(std::uint64_t id, Connection& connection, std::vector<std::uint8_t> payload)
{
    if (payload.empty() || payload.size() > kMaxFrame) {
        Close(id);
        return;
    }
    connection.reply = MakeFrame(payload);
    connection.sent = 0;
    connection.phase = Phase::Writing;
    SetDeadline(id, connection, Clock::now() + kReplyBound);
    Write(id, connection);
}

void ConnectionLoop::Write(std::uint64_t id, Connection& connection)
{
    while (connection.sent < connection.reply.size()) {
        ssize_t sent = ::send(connection.socket.Get(), connection.reply.data() + connection.sent,
                              connection.reply.size() - connection.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            connection.sent += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!Watch(id, connection, EPOLLOUT))
                Close(id);
            return;
        }
        break;
    }
    // All sent, or the client went away: one request a connection.
    Close(id);
}

void ConnectionLoop::TakeFinished()
{
    std::uint64_t count;
    [[maybe_unused]] auto read = ::read(wake_.Get(), &count, sizeof(count));
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> finished;
    {
        std::lock_guard lock(finishedMutex_);
        finished.swap(finished_);
    }
    for (auto& [id, reply] : finished) {
        auto found = connections_.find(id);
        if (found != connections_.end() && found->second.phase == Phase::Handling)
            StartReply(id, found->second, std::move(reply));
    }
}

void ConnectionLoop::ExpireDeadlines()
{
    auto now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        std::uint64_t id = deadlines_.begin()->second;
        deadlines_.erase(deadlines_.begin());
        Close(id);
    }
}

bool ConnectionLoop::EvictOldestReader()
{
    auto oldestReader = [this] {
        return std::find_if(deadlines_.begin(), deadlines_.end(), [this](const auto& entry) {
            auto found = connections_.find(entry.second);
            return found != connections_.end() && found->second.phase == Phase::Reading;
        });
    };
    for (auto oldest = oldestReader(); oldest != deadlines_.end(); oldest = oldestReader()) {
        // Its request may have come since it was last read (within one burst
        // of accepts nothing is read): then it waits for nothing and stays.
        const std::uint64_t id = oldest->second;
        const std::size_t had = connections_.size();
        Read(id, connections_.at(id));
        if (connections_.size() < had)
            return true; // it had hung up, or its refusal went out whole
        if (connections_.at(id).phase == Phase::Reading) {
            Close(id);
            return true;
        }
    }
    return false;
}

void ConnectionLoop::PauseListener(bool paused)
{
    if (paused == listenerPaused_)
        return;
    epoll_event event{};
    event.events = paused ? 0u : static_cast<std::uint32_t>(EPOLLIN);
    event.data.u64 = kListenerToken;
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, listener_.Get(), &event) == 0)
        listenerPaused_ = paused;
    // Descriptors may come free elsewhere in the process too.
    listenerRetry_ = Clock::now() + std::chrono::milliseconds(100);
}

void ConnectionLoop::Close(std::uint64_t id)
{
    auto found = connections_.find(id);
    if (found == connections_.end())
        return;
    deadlines_.erase({found->second.deadline, id});
    // Closing the descriptor takes it out of the epoll set.
    connections_.erase(found);
    PauseListener(false);
    // Once the crowd is gone, the room is learnt afresh.
    if (connections_.empty())
        room_.reset();
}

} // namespace ce::session
