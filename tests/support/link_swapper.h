#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace testing_support {

// Flips a symbolic link between two targets on a thread of its own until the
// object goes, each flip one atomic rename, so that whoever checks the link
// and then uses it may find it changed in between.
class LinkSwapper {
public:
    LinkSwapper(std::filesystem::path link, std::filesystem::path inside, std::filesystem::path outside);
    ~LinkSwapper();
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace testing_support
