#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "base/unique_fd.h"
#include "session/wire.h"

namespace ce::session {

using Clock = std::chrono::steady_clock;

// A listening stream socket at the path, readable and writable by its owner
// only. It is bound under a temporary name and renamed into place once it
// listens, so a client never finds a socket that refuses it while it starts.
// A path of any length works where /proc is mounted (sockaddr_un holds 107
// bytes; a longer one is reached through its folder's descriptor).
// The listening socket, or why there is none, in one line.
Expected<UniqueFd> Listen(const std::filesystem::path& path);

enum class ConnectResult { Connected, Refused, Missing, Busy, Failed };
// Connects without waiting, to a path of any length as Listen makes one;
// Refused means nobody listens there (a stale
// socket file), Missing that there is no such file, Busy that somebody
// listens but its backlog is full.
ConnectResult ConnectTo(const std::filesystem::path& path, UniqueFd& socket);

// The process at the other end, when it runs as the same user.
std::optional<pid_t> SameUserPeer(int socket);

enum class IoResult { Done, Closed, TimedOut, Failed };
// The payload as it goes on the wire: its length, then its bytes.
std::vector<std::uint8_t> MakeFrame(const std::vector<std::uint8_t>& payload);
IoResult SendFrame(int socket, const std::vector<std::uint8_t>& payload, Clock::time_point deadline);
// While waiting, calls idle (when given) between short polls, so the calling
// thread can serve work sent to it. A frame longer than `most` fails; the
// payload grows as its bytes arrive, never ahead of them by more than a
// slice, so a peer that declares much and sends little costs little.
IoResult ReceiveFrame(int socket, std::vector<std::uint8_t>& payload, Clock::time_point deadline,
                      void (*idle)() = nullptr, std::uint32_t most = kMaxFrame);

} // namespace ce::session
