#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace ce {

// The environment variable that names the folder standing for the device.
inline constexpr const char* kDeviceRootVariable = "CE_DEVICE_ROOT";

// The device root: the variable's value when set and not empty, otherwise
// "ce-device" under the XDG data folder. Read afresh on every call, so a test
// that points the variable elsewhere gets a fresh device at once.
std::filesystem::path DeviceRoot();

// Makes the device root, with every missing folder above it, each with mode
// 0700 as the XDG data folders are made. The root when it is (now) a folder;
// otherwise nothing, and one line on standard error for each root that cannot
// be made.
std::optional<std::filesystem::path> PrepareDeviceRoot();

// Maps a device path such as \Windows\Tallyport.exe into the device root.
// Backslashes and slashes both separate; a path that would leave the root
// ("..", a drive or host prefix, a NUL) gives nothing.
std::optional<std::filesystem::path> MapDevicePath(std::u16string_view devicePath);

} // namespace ce
