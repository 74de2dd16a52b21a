#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/unique_fd.h"

namespace ce::session {

// This process's window listing in the run folder. The file is locked for
// as long as the process holds it (a record lock, which goes with the
// process), so another process can tell a live program from a dead one's
// leftovers without reaching it. Each change is written under a temporary
// name, locked and renamed into place, so the name always shows a whole,
// locked listing.
class PublishedListing {
public:
    // Writes the content at the path, unless it is what the path shows already.
    bool Publish(const std::filesystem::path& path, const std::vector<std::uint8_t>& content);
    // Removes the file and lets the lock go.
    void Withdraw();
    // A forked child holds none of its parent's locks and must not remove
    // its parent's file.
    void ForgetAfterFork();

    bool Held() const { return held_.Valid(); }

private:
    std::filesystem::path path_;
    UniqueFd held_;
    std::vector<std::uint8_t> content_;
};

} // namespace ce::session
