#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "session/request_frame.h"
#include "session/request_workers.h"
#include "session/unix_socket.h"

namespace ce::windows {
class MessageQueue;
}

namespace ce::session {

// Serves the session's connections on one thread with epoll: accepts every
// same-user peer, reads each one's request as its bytes arrive, within the
// request bound and the size its kind allows, hands complete requests to
// the request workers, and writes their replies back within the reply
// bound. A waiting connection costs its descriptor and the bytes it sent,
// and nothing once it closes. Connections are not counted until the
// process runs out of descriptors; from then on they keep clear of the last
// few, which handling needs, and a newcomer takes the place of the
// connection that has waited longest for its request.
class ConnectionLoop {
public:
    ConnectionLoop(UniqueFd listener, std::shared_ptr<ce::windows::MessageQueue> queue);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    bool Ready() const { return epoll_ && stop_ && wake_ && listener_; }
    // Serves until Stop(); then waits for the requests being handled, sends
    // every reply made (each within the reply bound) and closes every
    // connection.
    void Run();
    // From any thread: the loop ends and every wait for the windows' thread
    // gives up.
    void Stop();

    // How long a connection may take to send its request, and to take its reply.
    static constexpr std::chrono::seconds kRequestBound{2};
    static constexpr std::chrono::seconds kReplyBound{2};
    // Descriptors left for handling once the process has run out.
    static constexpr std::size_t kSpareDescriptors = 16;

private:
    enum class Phase { Reading, Handling, Writing };
    struct Connection {
        UniqueFd socket;
        Phase phase = Phase::Reading;
        bool watched = false; // in the epoll set
        RequestFrame frame;
        std::vector<std::uint8_t> reply; // the whole frame, length first
        std::size_t sent = 0;
        Clock::time_point deadline;
    };

    void AcceptAll();
    bool Watch(std::uint64_t id, Connection& connection, std::uint32_t events);
    void Read(std::uint64_t id, Connection& connection);
    void Write(std::uint64_t id, Connection& connection);
    void StartReply(std::uint64_t id, Connection& connection, std::vector<std::uint8_t> payload);
    void SetDeadline(std::uint64_t id, Connection& connection, Clock::time_point deadline);
    void TakeFinished();
    // After the stop: the replies made go out, the other connections close.
    void FlushReplies();
    void ExpireDeadlines();
    // Closes the connection that has waited longest for its request, once a
    // last read finds it still waiting; false when none waits.
    bool EvictOldestReader();
    // Brings the connections below the room, if one was learnt.
    bool MakeRoom();
    void PauseListener(bool paused);
    void Close(std::uint64_t id);
    int Timeout() const;

    UniqueFd listener_;
    UniqueFd epoll_;
    UniqueFd stop_;
    UniqueFd wake_;
    bool listenerPaused_ = false;
    std::optional<std::size_t> room_; // connections that fit, learnt when descriptors ran out
    Clock::time_point listenerRetry_; // descriptors others free are looked for again then
    std::uint64_t nextId_;
    std::unordered_map<std::uint64_t, Connection> connections_;
    std::set<std::pair<Clock::time_point, std::uint64_t>> deadlines_;

    // Replies the workers have handed back, taken by the loop when woken.
    std::mutex finishedMutex_;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> finished_;
    RequestWorkers workers_;
};

} // namespace ce::session
