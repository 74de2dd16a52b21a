/*
 * Fills a FileStamp from one stat call, for comparing with another stamp of the path.
 */
#include "drawing/file_stamp.h"

#include <sys/stat.h>

namespace ce::gdi {

FileStamp StampOf(const std::string& path)
{
    FileStamp stamp;
    stamp.path = path;
    struct stat info {};
    // Any failure leaves all but the path at its defaults, so two such stamps compare equal.
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    auto ns = [](const timespec& at) { return static_cast<std::int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec; };
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedNs = ns(info.st_mtim);
    stamp.changedNs = ns(info.st_ctim);
    return stamp;
}

} // namespace ce::gdi
