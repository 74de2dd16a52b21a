// The desktop session's run folder in the device root: where each process
// with top-level windows listens and publishes its windows, and where the
// terminal's owners are kept. Below the session, so that displays reach it.
#pragma once

#include <filesystem>
#include <optional>

namespace ce {

// Empty when no device root is named.
std::filesystem::path RunFolder();
// Makes the run folder (mode 0700) when missing, in a trusted device root
// (device_root.h). Nothing when it cannot be made, or when it or run/ above
// it is a link, another user's, or writable by others: then one line on
// standard error names the folder and why.
std::optional<std::filesystem::path> PrepareRunFolder();

} // namespace ce
