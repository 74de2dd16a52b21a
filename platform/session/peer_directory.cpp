#include "session/peer_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "base/device_root.h"

namespace ce::session {

namespace {

// A socket file name is the decimal pid and ".sock", nothing else.
std::optional<pid_t> PidOfName(const std::string& name)
{
    constexpr std::string_view suffix = ".sock";
    if (name.size() <= suffix.size() || !name.ends_with(suffix))
        return std::nullopt;
    std::string_view digits(name.data(), name.size() - suffix.size());
    if (digits.size() > 9 || digits.front() == '0')
        return std::nullopt;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace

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
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return std::nullopt;
    if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return std::nullopt;
    return folder;
}

std::filesystem::path SocketPath(pid_t pid)
{
    return RunFolder() / (std::to_string(pid) + ".sock");
}

std::vector<pid_t> ListedPeers()
{
    std::vector<pid_t> peers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RunFolder(), error)) {
        auto pid = PidOfName(entry.path().filename().string());
        if (!pid || *pid == ::getpid())
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        peers.push_back(*pid);
    }
    std::sort(peers.begin(), peers.end());
    return peers;
}

void RemovePeerSocket(pid_t pid)
{
    if (pid > 0 && pid != ::getpid())
        ::unlink(SocketPath(pid).c_str());
}

} // namespace ce::session
