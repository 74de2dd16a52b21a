// Writing files so that they survive a crash: the data is synced before the
// file is counted on, and a folder is synced after a name in it changed.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/expected.h"

namespace ce::installer {

// An error text for a path and an errno value.
std::string Why(const std::filesystem::path& path, int error);

// Creates file (which must not exist, mode 0600) with data, synced; an error
// text otherwise, and then no file is left.
Expected<void> WriteNewFile(const std::filesystem::path& file, std::span<const char> data);

// Syncs the file's contents, or a folder's names. A link is not followed,
// except that the device root itself may be one.
Expected<void> SyncPath(const std::filesystem::path& path);

// Whether anything stands at path; a link counts as itself.
bool Exists(const std::filesystem::path& path);

// Removes a file or an empty folder that may already be gone; an error text
// for anything else.
Expected<void> RemoveIfPresent(const std::filesystem::path& path);

} // namespace ce::installer
