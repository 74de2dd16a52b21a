/*
 * Crowds a Unix socket from one background thread that lives as long as the object. Each round
 * refills the empty held slots, runs the short-lived connections, then polls the held ones and
 * frees those that ended, so that the next round connects them again. The counters are atomic
 * because the test reads them while the thread adds to them.
 */
#include "support/session_flood.h"

#include <poll.h>
#include <sys/socket.h>

#include <vector>

#include "base/unique_fd.h"
#include "session/unix_socket.h"

namespace testing_support {

// The thread starts inside the initialiser list, so thread_ has to stay the last member declared:
// Run uses the flag and the counters at once.
SilentFlood::SilentFlood(std::filesystem::path socket, int held, int churning)
    : socket_(std::move(socket)), thread_([this, held, churning] { Run(held, churning); })
{}

SilentFlood::~SilentFlood()
{
    stop_ = true;
    thread_.join();
}

bool SilentFlood::WaitConnections(std::uint64_t count, std::chrono::milliseconds bound) const
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (connections_ < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SilentFlood::Run(int held, int churning)
{
    std::vector<ce::UniqueFd> holders(static_cast<std::size_t>(held));
    while (!stop_) {
        for (auto& holder : holders)
            if (!holder && ce::session::ConnectTo(socket_, holder) == ce::session::ConnectResult::Connected)
                ++connections_;
        for (int i = 0; i < churning; ++i) {
            ce::UniqueFd churner;
            if (ce::session::ConnectTo(socket_, churner) != ce::session::ConnectResult::Connected)
                continue;
            ++connections_;
            // The program may already have closed its end; without MSG_NOSIGNAL the SIGPIPE would
            // end the test process.
            const std::uint8_t half[2] = {0xFF, 0xFF};
            ::send(churner.Get(), half, sizeof(half), MSG_NOSIGNAL);
        }
        // A held connection the program closed reads as readable (its end).
        std::vector<pollfd> entries;
        // Gathered anew each round, since a remade connection can have another descriptor. With
        // none held, the poll is just a 10 ms pause.
        for (auto& holder : holders)
            if (holder)
                entries.push_back({holder.Get(), POLLIN | POLLRDHUP, 0});
        ::poll(entries.data(), entries.size(), 10);
        for (const auto& entry : entries) {
            if (!entry.revents)
                continue;
            for (auto& holder : holders)
                if (holder.Get() == entry.fd) {
                    holder.Reset();
                    ++dropped_;
                }
        }
    }
}

} // namespace testing_support
