#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ce {

// The environment variable that names the folder standing for the device.
inline constexpr const char* kDeviceRootVariable = "CE_DEVICE_ROOT";

// The device root: the variable's value when set and not empty, otherwise
// "ce-device" under the XDG data folder ($XDG_DATA_HOME, or ~/.local/share).
// Never a shared folder: without any of CE_DEVICE_ROOT, XDG_DATA_HOME and
// HOME the path is empty, and no device root is named. Read afresh on every
// call, so a test that points the variable elsewhere gets a fresh device at
// once.
std::filesystem::path DeviceRoot();

// The device root when this process may use it: a root is named, and it is
// the user's own, written by no one else, with no one else able to swap it
// (private_folder.h); a root that does not exist yet passes, and is judged
// again once made. Otherwise nothing, and one line on standard error, said
// once for each root and reason. Whatever is loaded, run or read from the
// device asks here first; a program asks before anything else and ends when
// the answer is nothing. With why, the line is handed there instead of said.
std::optional<std::filesystem::path> TrustedDeviceRoot(std::string* why = nullptr);

// The trusted device root, made when missing with every missing folder above
// it, each with mode 0700 as the XDG data folders are made, and writable by
// this process. Otherwise nothing, and one line on standard error that names
// the root and the cause ("cannot write the device root /x: Read-only file
// system"), said once for each root and reason, or handed to why.
std::optional<std::filesystem::path> PrepareDeviceRoot(std::string* why = nullptr);

// Maps a device path such as \Windows\Tallyport.exe into the device root.
// Backslashes and slashes both separate; a path that would leave the root
// ("..", a drive or host prefix, a NUL) gives nothing, as does every path
// when no root is named.
std::optional<std::filesystem::path> MapDevicePath(std::u16string_view devicePath);

} // namespace ce
