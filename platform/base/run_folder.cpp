/*
 * Locates the run folder and creates it level by level, giving out its path only once it is a
 * directory of the effective user.
 */
#include "base/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/device_root.h"

namespace ce {

std::filesystem::path RunFolder()
{
    return DeviceRoot() / "run" / "desktop";
}

std::optional<std::filesystem::path> PrepareRunFolder()
{
    auto folder = RunFolder();
    // A fresh account may lack even the folders above the device root.
    if (!PrepareDeviceRoot())
        return std::nullopt;
    ::mkdir((DeviceRoot() / "run").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the folder's place is refused.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return std::nullopt;
    if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return std::nullopt;
    return folder;
}

} // namespace ce
