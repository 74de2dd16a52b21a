// What a file or folder looks like from outside, so that a later look can
// tell whether it changed: absent, or its inode, size and change times.
#pragma once

#include <cstdint>
#include <string>

namespace ce::gdi {

struct FileStamp {
    std::string path;
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0; // the inode's change time, which no one can set back

    bool operator==(const FileStamp&) const = default;
};

// The stamp of path now, its links followed; a path that cannot be looked at
// is absent.
FileStamp StampOf(const std::string& path);

} // namespace ce::gdi
