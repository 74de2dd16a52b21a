#include "base/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/device_root.h"
#include "base/private_folder.h"
#include "base/said_once.h"

namespace ce {

std::filesystem::path RunFolder()
{
    std::filesystem::path root = DeviceRoot();
    if (root.empty())
        return {};
    return root / "run" / "desktop";
}

namespace {

// A folder of the run folder's path: made when missing, and then a real
// folder of this user's that no one else writes in.
bool MakeOwnFolder(const std::filesystem::path& folder)
{
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        SayOnce("refusing the run folder " + folder.string() + ": not a folder");
        return false;
    }
    if (auto own = CheckOwnEntry(folder, ::geteuid()); !own) {
        SayOnce("refusing the run folder: " + own.error().message);
        return false;
    }
    return true;
}

} // namespace

std::optional<std::filesystem::path> PrepareRunFolder()
{
    // A fresh account may lack even the folders above the device root.
    std::optional<std::filesystem::path> root = PrepareDeviceRoot();
    if (!root)
        return std::nullopt;
    std::filesystem::path folder = *root / "run" / "desktop";
    if (!MakeOwnFolder(*root / "run") || !MakeOwnFolder(folder))
        return std::nullopt;
    // One that others could only read, made by an earlier version, becomes
    // private.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0))
        return std::nullopt;
    return folder;
}

} // namespace ce
