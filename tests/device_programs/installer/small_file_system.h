// A small file system (tmpfs) mounted over a folder, or a file made
// read-only, while the object lives. A child process holds the mount and
// takes it away when the object goes, or when the test process dies in any
// way, so no mount outlives the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace install_tests {

// A mount held by a child process for the life of the object.
class HeldMount {
public:
    ~HeldMount();
    HeldMount(const HeldMount&) = delete;
    HeldMount& operator=(const HeldMount&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it is not mounted (mounting needs CAP_SYS_ADMIN).
    const std::string& Why() const { return why_; }

protected:
    // mountAt runs in the child, between fork and the end: system calls only;
    // it answers 0 or an errno.
    HeldMount(const std::filesystem::path& target, const std::string& options,
              int (*mountAt)(const char* target, const char* options));

private:
    pid_t holder_ = -1;
    int keepAlive_ = -1;
    bool mounted_ = false;
    std::string why_;
};

class SmallFileSystem : public HeldMount {
public:
    // bytes of room and, when files is not 0, at most that many files.
    SmallFileSystem(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t files = 0);
};

// A file made read-only for everyone, root too, by a read-only bind mount of
// it over itself.
class ReadOnlyFile : public HeldMount {
public:
    explicit ReadOnlyFile(const std::filesystem::path& file);
};

} // namespace install_tests
