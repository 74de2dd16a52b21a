/*
 * Works out which processes belong to the session from the file names and locks in the run folder.
 * A process's socket and listing are both named by its pid, and a listing counts as live while
 * another process holds a lock on it. OpenListing makes that judgement for ReadPeerRecord,
 * RemovePeerSocket and SweepRunFolder, while ListedPeers goes by the socket files alone. Removal
 * passes through RemoveRunFile, which leaves folders and other users' files in place.
 */
#include "session/peer_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <string>

#include "base/device_root.h"
#include "base/unique_fd.h"
#include "session/unix_socket.h"

namespace ce::session {

namespace {

constexpr std::string_view kSocketSuffix = ".sock";
constexpr std::string_view kListingSuffix = ".windows";
constexpr std::string_view kTemporarySuffix = ".new";

// A decimal pid as a file name starts: no sign, no leading zero.
std::optional<pid_t> PidOf(std::string_view digits)
{
    // Nine digits reach 999999999 at most, which fits a 32-bit pid_t. Refusing a leading zero
    // keeps two names from standing for one pid.
    if (digits.empty() || digits.size() > 9 || digits.front() == '0')
        return std::nullopt;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

// "<pid>.sock" and nothing else.
std::optional<pid_t> PidOfSocketName(std::string_view name)
{
    if (!name.ends_with(kSocketSuffix))
        return std::nullopt;
    return PidOf(name.substr(0, name.size() - kSocketSuffix.size()));
}

// The run folder's own files: sockets, listings, and either of them
// half-made (".<pid>.sock.new"), each with the pid it belongs to.
struct RunFile {
    pid_t pid;
    bool socket;
    bool temporary;
};

std::optional<RunFile> ClassifyRunFile(std::string_view name)
{
    // ".42.sock.new" has 12 characters; dropping the dot and the four of ".new" leaves the 7 of
    // "42.sock", which the loop below reads as a socket of pid 42.
    bool temporary = name.starts_with('.') && name.ends_with(kTemporarySuffix);
    if (temporary)
        name = name.substr(1, name.size() - 1 - kTemporarySuffix.size());
    for (auto [suffix, socket] : {std::pair{kSocketSuffix, true}, {kListingSuffix, false}}) {
        if (!name.ends_with(suffix))
            continue;
        if (auto pid = PidOf(name.substr(0, name.size() - suffix.size())))
            return RunFile{*pid, socket, temporary};
    }
    return std::nullopt;
}

bool ProcessExists(pid_t pid)
{
    // Signal 0 delivers nothing and only checks. EPERM means the process exists but may not be
    // signalled, so it counts as existing.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Opens a peer's listing and tells whether its owner still holds it. A
// listing replaced while it was looked at is looked at again.
Presence OpenListing(pid_t pid, UniqueFd& file)
{
    auto path = ListingPath(pid);
    for (int attempt = 0; attempt < 4; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO under this name from
        // blocking the open; the check below then turns away what is not this user's regular file.
        file = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!file)
            return Presence::Unknown;
        struct stat opened {};
        if (::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
            return Presence::Unknown;
        // F_GETLK reports a conflicting lock without placing one. A process's own locks do not
        // conflict with it, and closing any descriptor of a file drops the locks the process holds
        // on it. The callers therefore leave out their own pid, whose listing would look dead and
        // lose its lock.
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(file.Get(), F_GETLK, &lock) != 0)
            return Presence::Unknown;
        if (lock.l_type != F_UNLCK)
            return Presence::Live;
        // Nobody holds it: its owner is gone, unless it was just replaced
        // by a newer one, which its owner locked before it took the name.
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0)
            return Presence::Unknown;
        // The same device and inode mean the unlocked file still has the name, so its owner is
        // gone. Otherwise the new file is opened, up to four tries in all.
        if (named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return Presence::Gone;
    }
    return Presence::Unknown;
}

std::optional<WindowListing> ReadListing(int file)
{
    struct stat info {};
    // The size is bounded before the buffer is allocated from it.
    if (::fstat(file, &info) != 0 || info.st_size < 0 || static_cast<std::size_t>(info.st_size) > kMaxListingBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t count = ::pread(file, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (count < 0 && errno == EINTR)
            continue;
        // Zero means the file shrank after its size was taken; the listing is dropped rather than
        // decoded with a tail of zeros.
        if (count <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(count);
    }
    return DecodeListing(bytes);
}

// Only files that are ours to remove: this user's, not folders.
void RemoveRunFile(const std::filesystem::path& path)
{
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link is judged by its own owner and unlinked
    // without touching its target.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        ::unlink(path.c_str());
}

} // namespace

std::filesystem::path SocketPath(pid_t pid)
{
    return RunFolder() / (std::to_string(pid) + std::string(kSocketSuffix));
}

std::filesystem::path ListingPath(pid_t pid)
{
    return RunFolder() / (std::to_string(pid) + std::string(kListingSuffix));
}

std::vector<pid_t> ListedPeers()
{
    std::vector<pid_t> peers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RunFolder(), error)) {
        auto pid = PidOfSocketName(entry.path().filename().string());
        if (!pid || *pid == ::getpid())
            continue;
        struct stat info {};
        // A name alone is not enough: a plain file or a link called "42.sock" is passed over.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        peers.push_back(*pid);
    }
    // Directory order is unspecified, so sorting gives callers ascending pids.
    std::sort(peers.begin(), peers.end());
    return peers;
}

void RemovePeerSocket(pid_t pid)
{
    if (pid <= 0 || pid == ::getpid())
        return;
    RemoveRunFile(SocketPath(pid));
    UniqueFd listing;
    // The listing is judged apart from the socket and stays when its owner still holds it or when
    // that can't be told.
    if (OpenListing(pid, listing) == Presence::Gone)
        RemoveRunFile(ListingPath(pid));
}

PeerRecord ReadPeerRecord(pid_t pid)
{
    PeerRecord record;
    if (pid <= 0 || pid == ::getpid())
        return record;
    UniqueFd file;
    record.presence = OpenListing(pid, file);
    // Read through the descriptor whose lock was examined, so a file that takes the name meanwhile
    // is not mistaken for it.
    if (record.presence == Presence::Live)
        record.listing = ReadListing(file.Get());
    return record;
}

void SweepRunFolder()
{
    const pid_t self = ::getpid();
    // Collected first and removed after the walk, so the folder is not changed while it is being
    // iterated.
    std::vector<std::filesystem::path> leftovers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(RunFolder(), error)) {
        auto file = ClassifyRunFile(entry.path().filename().string());
        if (!file)
            continue;
        // A process that had this pid before this one is surely gone.
        bool gone = file->pid == self || !ProcessExists(file->pid);
        // A half-made file of an existing pid is left alone, since that process may be about to
        // rename it.
        if (!gone && !file->temporary) {
            // Another process has the pid now; what it holds decides.
            UniqueFd listing;
            Presence presence = OpenListing(file->pid, listing);
            // Without a held listing the socket itself is tried, and nothing but a refusal
            // condemns it; a busy or otherwise failing one stays.
            if (file->socket && presence != Presence::Live) {
                UniqueFd probe;
                gone = ConnectTo(entry.path(), probe) == ConnectResult::Refused;
            } else if (!file->socket) {
                gone = presence == Presence::Gone;
            }
        }
        if (gone)
            leftovers.push_back(entry.path());
    }
    for (const auto& path : leftovers)
        RemoveRunFile(path);
}

std::string OwnProgramName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name.substr(0, 256);
}

} // namespace ce::session
