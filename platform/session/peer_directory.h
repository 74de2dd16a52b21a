#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace ce::session {

// The session's run folder in the device root, where each process with
// top-level windows listens on <pid>.sock.
std::filesystem::path RunFolder();
// Makes the run folder (mode 0700) when missing; nothing when it cannot be
// made or belongs to someone else.
std::optional<std::filesystem::path> PrepareRunFolder();

std::filesystem::path SocketPath(pid_t pid);
// The processes whose sockets lie in the run folder, lowest pid first,
// without this process. Only sockets owned by this user count.
std::vector<pid_t> ListedPeers();
// Forgets a peer that is gone.
void RemovePeerSocket(pid_t pid);

} // namespace ce::session
