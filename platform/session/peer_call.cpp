/*
 * Carries one request to another process over its Unix socket and brings back the reply: connect,
 * check who listens, send, receive, then read the status byte. One deadline, fixed at the start,
 * is shared by these steps. The outcome begins as Unreachable, so an early return reports that
 * unless a step has learnt better.
 */
#include "session/peer_call.h"

#include <thread>

#include "session/peer_directory.h"
#include "session/unix_socket.h"
#include "windows/message_queue.h"

namespace ce::session {

namespace {

constexpr auto kBusyRetry = std::chrono::milliseconds(2);

void ServeSentWork()
{
    ce::windows::MessageQueue::ForCurrentThread()->RunSent();
}

} // namespace

Reader PeerReply::Fields() const
{
    // An empty payload has no status byte to skip, and a subspan from 1 would then start past its
    // end.
    return Reader(std::span<const std::uint8_t>(payload).subspan(payload.empty() ? 0 : 1));
}

PeerReply CallPeer(pid_t pid, const std::vector<std::uint8_t>& request, std::chrono::milliseconds bound)
{
    PeerReply reply;
    UniqueFd socket;
    auto deadline = Clock::now() + bound;
    const std::filesystem::path path = SocketPath(pid);
    ConnectResult connected = ConnectTo(path, socket);
    // A full backlog frees up as the peer takes (or drops) what waits there.
    while (connected == ConnectResult::Busy && Clock::now() < deadline) {
        ServeSentWork();
        std::this_thread::sleep_for(kBusyRetry);
        connected = ConnectTo(path, socket);
    }
    switch (connected) {
    case ConnectResult::Refused:
        // A refusal means the socket file outlived its listener, so it is cleared here; Missing
        // has no file to clear.
        RemovePeerSocket(pid);
        reply.outcome = CallOutcome::Gone;
        return reply;
    case ConnectResult::Missing:
        reply.outcome = CallOutcome::Gone;
        return reply;
    case ConnectResult::Busy:
    case ConnectResult::Failed:
        return reply;
    case ConnectResult::Connected:
        break;
    }
    // The listener must be the process the file names, run by this user.
    if (SameUserPeer(socket.Get()) != pid)
        return reply;
    // The reply is bounded by what the request's kind can bring back.
    std::uint32_t most = request.empty() ? 0 : MostReplyBytes(static_cast<Op>(request.front()));
    IoResult sent = SendFrame(socket.Get(), request, deadline);
    // A failed send stands in for the receive's result, so a send that times out is reported as
    // Silent too.
    IoResult received =
        sent == IoResult::Done ? ReceiveFrame(socket.Get(), reply.payload, deadline, ServeSentWork, most) : sent;
    if (received == IoResult::TimedOut) {
        reply.outcome = CallOutcome::Silent;
        return reply;
    }
    if (received != IoResult::Done || reply.payload.empty())
        return reply;
    // Set before the status is checked: a peer that sent an unknown status has still answered, and
    // its status stays Failed.
    reply.outcome = CallOutcome::Answered;
    auto status = reply.payload.front();
    if (status > static_cast<std::uint8_t>(Status::Failed)) {
        reply.reason = "malformed reply";
        return reply;
    }
    reply.status = static_cast<Status>(status);
    if (reply.status != Status::Ok) {
        Reader reader = reply.Fields();
        reply.reason = reader.Text();
    }
    return reply;
}

} // namespace ce::session
