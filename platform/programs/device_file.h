// Device paths of programs and libraries, resolved to files that lie inside
// the device root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "windef.h"

namespace ce::programs {

enum class FileUse { Program, Library };

struct DeviceFile {
    std::filesystem::path mapped;   // the device path within the root, as written
    std::filesystem::path resolved; // the same file with every link resolved
    DWORD error = 0;                // ERROR_SUCCESS when the file may be used
};

// A leading backslash starts at the device's top; any other name is looked up
// in \Windows. The file must exist, be a regular file (executable for a
// program) and stay inside the root after its links are resolved.
DeviceFile ResolveDeviceFile(LPCWSTR name, FileUse use);

// The device path of a host file inside the root; nothing when it lies
// outside.
std::optional<std::u16string> DevicePathOf(const std::filesystem::path& hostFile);

} // namespace ce::programs
