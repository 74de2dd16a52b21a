#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace testing_support {

// Peers that crowd a program's desktop socket without saying a word: `held`
// connections kept open all the time (each one made again as soon as the
// program drops it), and `churning` peers that connect, send half a frame
// length, hang up and connect again, over and over. Stops when destroyed.
class SilentFlood {
public:
    SilentFlood(std::filesystem::path socket, int held, int churning);
    ~SilentFlood();
    SilentFlood(const SilentFlood&) = delete;
    SilentFlood& operator=(const SilentFlood&) = delete;

    // Waits until `count` connections were made in all, within the bound.
    bool WaitConnections(std::uint64_t count, std::chrono::milliseconds bound) const;
    // Connections the program dropped so far (held ones it closed).
    std::uint64_t Dropped() const { return dropped_; }

private:
    void Run(int held, int churning);

    std::filesystem::path socket_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> connections_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::thread thread_;
};

} // namespace testing_support
