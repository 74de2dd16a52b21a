// A small file system (tmpfs) mounted over a folder while the object lives.
// A child process holds the mount and takes it away when the object goes, or
// when the test process dies in any way, so no mount outlives the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace install_tests {

class SmallFileSystem {
public:
    // bytes of room and, when files is not 0, at most that many files.
    SmallFileSystem(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t files = 0);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it is not mounted (mounting needs CAP_SYS_ADMIN).
    const std::string& Why() const { return why_; }

private:
    pid_t holder_ = -1;
    int keepAlive_ = -1;
    bool mounted_ = false;
    std::string why_;
};

} // namespace install_tests
