// Device paths of programs and libraries, resolved to files that lie inside
// the device root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/unique_fd.h"
#include "windef.h"

namespace ce::processes {

enum class FileUse { Program, Library };

struct DeviceFile {
    std::filesystem::path mapped;   // the device path within the root, as written
    std::filesystem::path resolved; // the same file with every link resolved
    UniqueFd opened;                // the checked file itself, open with O_PATH
    DWORD error = 0;                // ERROR_SUCCESS when the file may be used
};

// A leading backslash starts at the device's top; any other name is looked up
// in \Windows. The file must exist, be a regular file (executable for a
// program) and stay inside the root after its links are resolved. The file is
// opened by that resolved path with no link followed and nothing above the
// root reachable, and the checks are made on what was opened: whoever uses
// the file uses opened, so a link swapped in after the check changes nothing.
DeviceFile ResolveDeviceFile(LPCWSTR name, FileUse use);

// The platform's code for a file that could not be opened or loaded, when
// errno names a want of descriptors or memory; otherwise the code given.
DWORD ErrorOfOpen(int error, DWORD otherwise);

// The device path of a host file inside the root; nothing when it lies
// outside.
std::optional<std::u16string> DevicePathOf(const std::filesystem::path& hostFile);

} // namespace ce::processes
