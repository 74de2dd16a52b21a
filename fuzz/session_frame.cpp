// The desktop session's frame reader as a client reads a reply: the bytes
// arrive on a socket as a peer sends them, a frame is read off it (its
// buffer growing as they come), and its fields are read in an order the
// frame itself picks (each a selector byte and the field). The requests a
// program serves are read by the connection loop's own reader, fuzzed with
// their handling in session_request.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <vector>

#include "base/unique_fd.h"
#include "session/unix_socket.h"
#include "session/wire.h"

namespace {

void ReadFields(const std::vector<std::uint8_t>& payload)
{
    ce::session::Reader reader(payload);
    while (reader.Ok() && !reader.Finished()) {
        switch (reader.U8() % 7) {
        case 0:
            reader.U8();
            break;
        case 1:
            reader.U32();
            break;
        case 2:
            reader.I32();
            break;
        case 3:
            reader.U64();
            break;
        case 4:
            reader.I64();
            break;
        case 5:
            reader.Text();
            break;
        default:
            reader.Text16();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    ce::UniqueFd ours(ends[0]), peer(ends[1]);
    // The peer sends what fits in the socket and hangs up.
    ::fcntl(peer.Get(), F_SETFL, O_NONBLOCK);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t written = ::send(peer.Get(), data + sent, size - sent, MSG_NOSIGNAL);
        if (written <= 0)
            break;
        sent += static_cast<std::size_t>(written);
    }
    ::shutdown(peer.Get(), SHUT_WR);
    ::fcntl(ours.Get(), F_SETFL, O_NONBLOCK);
    std::vector<std::uint8_t> payload;
    const auto deadline = ce::session::Clock::now() + std::chrono::seconds(1);
    if (ce::session::ReceiveFrame(ours.Get(), payload, deadline) == ce::session::IoResult::Done)
        ReadFields(payload);
    return 0;
}
