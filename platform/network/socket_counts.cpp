#include "network/socket_counts.h"

#include <cerrno>
#include <charconv>
#include <string>

#include "network/proc_net_file.h"

namespace ce::net {

namespace {

std::string_view NextWord(std::string_view& line)
{
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    std::size_t end = line.find(' ', start);
    std::string_view word = line.substr(start, end == std::string_view::npos ? end : end - start);
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
    return word;
}

// Finds the line that starts with the prefix and reads its name and number
// pairs ("inuse 3 orphan 0 tw 1 ...") into the counts.
bool ParseLine(std::string_view sockstat, std::string_view prefix, SocketCounts& counts)
{
    while (!sockstat.empty()) {
        std::size_t end = sockstat.find('\n');
        std::string_view line = sockstat.substr(0, end);
        sockstat = end == std::string_view::npos ? std::string_view{} : sockstat.substr(end + 1);
        // The colon in the prefix matters: "TCP:" does not match a "TCP6:" line.
        if (!line.starts_with(prefix)) {
            continue;
        }
        line.remove_prefix(prefix.size());
        bool sawInUse = false;
        // For " inuse 3 orphan 0 tw 1" this sets inUse to 3 and timeWait to 1 and passes over
        // orphan. A name with no number after it fails to parse and is skipped.
        for (std::string_view name = NextWord(line); !name.empty(); name = NextWord(line)) {
            std::string_view number = NextWord(line);
            long long value = 0;
            if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc{}) {
                continue;
            }
            if (name == "inuse") {
                counts.inUse = value;
                sawInUse = true;
            } else if (name == "tw") {
                counts.timeWait = value;
            }
        }
        // Only the first matching line is read, and without an inuse number it counts as absent.
        return sawInUse;
    }
    return false;
}

} // namespace

std::optional<SocketCounts> ParseSocketCounts(std::string_view sockstat, Transport transport)
{
    SocketCounts counts;
    if (!ParseLine(sockstat, transport == Transport::Tcp ? "TCP:" : "UDP:", counts)) {
        return std::nullopt;
    }
    return counts;
}

std::optional<long long> ParseSocket6InUse(std::string_view sockstat6, Transport transport)
{
    SocketCounts counts;
    if (!ParseLine(sockstat6, transport == Transport::Tcp ? "TCP6:" : "UDP6:", counts)) {
        return std::nullopt;
    }
    return counts.inUse;
}

namespace {

// Each thread's own, since each thread may be in a namespace of its own.
thread_local KeptProcNetFile sockstatFile("sockstat");
thread_local KeptProcNetFile sockstat6File("sockstat6");

int ReadCountFile(KeptProcNetFile& file, const char* name, const std::optional<NetNamespace>& now, std::string& text)
{
    return now ? file.Read(*now, text) : ReadProcNetFile(name, text);
}

} // namespace

std::optional<SocketCounts> ReadSocketCounts(Transport transport)
{
    const std::optional<NetNamespace> now = CurrentNetNamespace();
    std::string text;
    if (ReadCountFile(sockstatFile, "sockstat", now, text) != 0) {
        return std::nullopt;
    }
    auto counts = ParseSocketCounts(text, transport);
    if (!counts) {
        return std::nullopt;
    }
    int error = ReadCountFile(sockstat6File, "sockstat6", now, text);
    if (error == ENOENT) {
        return counts;
    }
    auto inUse6 = error == 0 ? ParseSocket6InUse(text, transport) : std::nullopt;
    if (!inUse6) {
        return std::nullopt;
    }
    counts->inUse6 = *inUse6;
    return counts;
}

void CloseSocketCountFiles()
{
    sockstatFile.Close();
    sockstat6File.Close();
}

} // namespace ce::net
