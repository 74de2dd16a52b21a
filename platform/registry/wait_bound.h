// How long one registry call waits for others before it fails.
//
// A call may have to wait twice: for its turn among the writers
// (write_turn.h), and then for a database that a connection outside the
// turns keeps busy. Both waits come out of one bound per call.
//
// The bound is set by the hosts that run library code: the Today screen's
// supervisor takes an item's call that runs 5 s without waiting for a
// message as hung, kills the screen and switches the item off
// (ce::today::kItemCallBound), and an item's options dialog saves its
// settings in one such call. A registry wait longer than that would cost the
// user the item and the change both; a write that gives up well before it
// fails with ERROR_TIMEOUT instead, which the caller sees as any failed write.
// So a call waits at most 2 s, under half of the host's bound, which leaves
// the rest of the host's call its own time. A writer holds its turn for one
// transaction, a few milliseconds; a wait this long means a writer that is
// stopped or stuck.
#pragma once

#include <chrono>

namespace ce::registry {

inline constexpr std::chrono::milliseconds kWaitBound{2000};

// The bound in force: kWaitBound unless a test set another.
std::chrono::milliseconds WaitBound();

// Sets the bound for every later call of the process and of the children it
// forks, until set again; kWaitBound puts the default back.
void SetWaitBoundForTesting(std::chrono::milliseconds bound);

} // namespace ce::registry
