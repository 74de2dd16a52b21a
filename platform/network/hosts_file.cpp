/*
 * Turns hosts-file text into a map from IPv4 address to name and keeps it current by comparing
 * stat results, not contents. Find has nothing to return until Check has run. Check stats the path
 * once the interval has passed and parses again only on a difference; a file that disappears
 * empties the map.
 */
#include "network/hosts_file.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace ce::net {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view NextField(std::string_view& line)
{
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    std::size_t end = start;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    std::string_view field = line.substr(start, end - start);
    line.remove_prefix(end);
    return field;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

HostNames ParseHosts(std::string_view text)
{
    HostNames names;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (std::size_t comment = line.find('#'); comment != std::string_view::npos)
            line = line.substr(0, comment);
        // Copied because inet_pton needs a terminated string, which a view into the text is not.
        const std::string address(NextField(line));
        const std::string_view name = NextField(line);
        in_addr parsed{};
        if (name.empty() || ::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
            continue;
        // emplace leaves an existing entry alone, so a later line for the same address changes
        // nothing.
        names.emplace(parsed.s_addr, std::string(name));
    }
    return names;
}

bool HostsFile::Identity::operator==(const Identity& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

HostsFile::HostsFile(std::string path, Clock::duration checkInterval)
    : path_(std::move(path)), checkInterval_(checkInterval)
{}

HostsFile::Identity HostsFile::Stat() const
{
    struct stat info {};
    // A failed stat gives the default identity, so a file that stays missing compares equal and is
    // not reported again.
    if (path_.empty() || ::stat(path_.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool HostsFile::Check(Clock::time_point now)
{
    if (checked_ && now - lastCheck_ < checkInterval_)
        return false;
    const bool first = !checked_;
    checked_ = true;
    lastCheck_ = now;
    Identity identity = Stat();
    if (!first && identity == identity_)
        return false;
    // Taken before the read, so a write that lands during it can still show as a difference at the
    // next look.
    identity_ = identity;
    names_.clear();
    if (!identity.exists)
        return true;
    std::ifstream file(path_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    names_ = ParseHosts(text.str());
    return true;
}

// The pointer leads into names_ and dangles once Check clears the map.
const std::string* HostsFile::Find(std::uint32_t networkOrderAddress) const
{
    const auto found = names_.find(networkOrderAddress);
    return found != names_.end() ? &found->second : nullptr;
}

} // namespace ce::net
