#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ce::windows {
class MessageQueue;
}

namespace ce::session {

// Handles complete requests off the connection loop's thread, since a
// request waits for the windows' thread. A few threads take requests in the
// order they came; each hands its reply back through `finished`.
class RequestWorkers {
public:
    using Finished = std::function<void(std::uint64_t connection, std::vector<std::uint8_t> reply)>;

    // `stop` is the session's stop event, which ends every wait.
    RequestWorkers(std::shared_ptr<ce::windows::MessageQueue> queue, int stop, Finished finished);
    ~RequestWorkers();
    RequestWorkers(const RequestWorkers&) = delete;
    RequestWorkers& operator=(const RequestWorkers&) = delete;

    // The socket stays open until the reply is handed back: the handling
    // watches it to notice a client that hangs up.
    void Submit(std::uint64_t connection, int socket, std::vector<std::uint8_t> request);
    // Ends the threads once the requests they hold are done.
    void Stop();

    // Requests handled at once; more wait their turn.
    static constexpr std::size_t kMostWorkers = 8;

private:
    struct Job {
        std::uint64_t connection;
        int socket;
        std::vector<std::uint8_t> request;
    };
    void Work();

    std::shared_ptr<ce::windows::MessageQueue> queue_;
    int stop_;
    Finished finished_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace ce::session
