// The desktop session's run folder in the device root: where each process
// with top-level windows listens and publishes its windows, and where the
// terminal's owners are kept. Below the session, so that displays reach it.
#pragma once

#include <filesystem>
#include <optional>

namespace ce {

std::filesystem::path RunFolder();
// Makes the run folder (mode 0700) when missing; nothing when it cannot be
// made or belongs to someone else.
std::optional<std::filesystem::path> PrepareRunFolder();

} // namespace ce
