// The hosts file as a table of addresses and official names, read again
// when the file changes. The first line that holds an address names it, as
// the C library's own lookup does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ce::net {

using HostNames = std::unordered_map<std::uint32_t, std::string>; // by network-order address

// Each line: an address, the official name, then aliases; '#' starts a
// comment. Lines whose first field is not a dotted IPv4 address are skipped.
HostNames ParseHosts(std::string_view text);

class HostsFile {
public:
    using Clock = std::chrono::steady_clock;

    // An empty path stands for no file at all.
    HostsFile(std::string path, Clock::duration checkInterval);

    // Looks at the file's identity (device, inode, size, times) at most once
    // per check interval and reads it again when it changed; true when the
    // names may have changed.
    bool Check(Clock::time_point now);

    // Before this time, Check looks at nothing and the names stand.
    Clock::time_point NextCheck() const { return lastCheck_ + checkInterval_; }

    // The official name of the address, or null.
    const std::string* Find(std::uint32_t networkOrderAddress) const;

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Identity& other) const;
    };

    Identity Stat() const;

    std::string path_;
    Clock::duration checkInterval_;
    bool checked_ = false;
    Clock::time_point lastCheck_{};
    Identity identity_;
    HostNames names_;
};

} // namespace ce::net
