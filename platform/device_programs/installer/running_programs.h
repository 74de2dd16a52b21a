// The programs that run from a package's files, found by the file each runs
// (its /proc/PID/exe against the file's identity, not its name), asked to
// close the way the handheld's X does, and waited for.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"

namespace ce::installer {

struct InstalledFile {
    std::u16string devicePath;
    std::filesystem::path hostPath;
};

// Asks every program that runs one of the files to close and waits until
// all have ended; an error text that names those still running after the
// bound. A program with no window in the desktop session cannot be asked and
// is only waited for.
Expected<void> CloseRunningPrograms(const std::vector<InstalledFile>& files, std::chrono::milliseconds bound);

} // namespace ce::installer
