#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "session/wire.h"

namespace ce::session {

// How long a process waits for a peer's answer before it goes on without it.
inline constexpr std::chrono::milliseconds kPeerAnswerBound{3000};

enum class CallOutcome {
    Answered,    // the reply's status and fields follow
    Gone,        // nobody listens there any more; its socket file is removed
    Silent,      // no answer within the bound
    Unreachable, // the socket could not be used (busy, another user, an I/O error)
};

struct PeerReply {
    CallOutcome outcome = CallOutcome::Unreachable;
    Status status = Status::Failed;
    std::vector<std::uint8_t> payload; // the whole reply, status byte first
    std::string reason;                // why, when the status is not Ok

    bool Ok() const { return outcome == CallOutcome::Answered && status == Status::Ok; }
    // A reader over the fields after the status byte.
    Reader Fields() const;
};

// One request to one peer and its reply, within the bound. While it waits,
// the calling thread keeps running work sent to it, so two processes that
// ask each other at once both get their answers.
PeerReply CallPeer(pid_t pid, const std::vector<std::uint8_t>& request,
                   std::chrono::milliseconds bound = kPeerAnswerBound);

} // namespace ce::session
