#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/run_folder.h"
#include "session/window_listing.h"

namespace ce::session {

// In the run folder (base/run_folder.h) each process with top-level windows
// listens on <pid>.sock and publishes its windows in <pid>.windows, which it
// holds locked while it lives.

std::filesystem::path SocketPath(pid_t pid);
std::filesystem::path ListingPath(pid_t pid);
// The processes whose sockets lie in the run folder, lowest pid first,
// without this process. Only sockets owned by this user count.
std::vector<pid_t> ListedPeers();
// Forgets a peer that is gone: its socket, and its listing once nobody holds it.
void RemovePeerSocket(pid_t pid);

// What the run folder says of a peer without reaching it.
enum class Presence {
    Live,    // its listing is held
    Gone,    // its listing is left behind by a process that ended
    Unknown, // no listing to go by
};
struct PeerRecord {
    Presence presence = Presence::Unknown;
    std::optional<WindowListing> listing; // when it is live and its listing reads
};
PeerRecord ReadPeerRecord(pid_t pid);

// Removes what processes that are gone left in the run folder: sockets
// nobody listens on, listings nobody holds, half-made files of processes
// that no longer run. A process does this as it joins.
void SweepRunFolder();

// This program's name, as the session gives it.
std::string OwnProgramName();

} // namespace ce::session
