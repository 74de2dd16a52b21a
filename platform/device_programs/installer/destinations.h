// Where a package may write: into folders that neither the device nor
// another package owns, and never over a file that the package itself did
// not put there. The device owns its top folder (the registry database and
// its companions lie there), \Windows\AppMgr, \Temp, the desktop session's
// \run and its own programs; \Windows is the folder every package shares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "device_programs/installer/package_record.h"

namespace ce::installer {

// A device path with single backslashes and no empty parts: "\Windows\a".
std::u16string NormalDevicePath(std::u16string_view devicePath);
// The folder a device path stands in; "\" for the top.
std::u16string DeviceFolderOf(const std::u16string& devicePath);
// Device paths compared as the device compares them, without regard to case.
bool SameDevicePath(const std::u16string& a, const std::u16string& b);

// Maps a device path below the root and makes sure that no part of it below
// the root is a link: a link could lead the installer's writes elsewhere.
Expected<std::filesystem::path> HostPathOf(const std::u16string& devicePath);

// The shared folder that no package owns or prunes.
bool IsSharedFolder(const std::u16string& folder);

struct DestinationCheck {
    std::vector<std::u16string> files;      // where the package puts its files
    const PackageRecord* earlier = nullptr; // the installed version, if any
    std::vector<PackageRecord> others;      // every other installed package
    std::filesystem::path workFolder;       // the files come from there by rename
};

// Every destination checked before anything is touched; an error text that
// names the file and its owner, or the name the file system cannot hold.
Expected<void> CheckDestinations(const DestinationCheck& check);

// The folders that do not exist yet on the way to the files, parents first.
std::vector<std::u16string> MissingFolders(const std::vector<std::u16string>& files);

} // namespace ce::installer
