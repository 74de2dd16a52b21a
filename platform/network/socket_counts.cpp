#include "network/socket_counts.h"

#include <charconv>
#include <string>

#include "network/proc_net_file.h"

namespace ce::net {

namespace {

std::string_view NextWord(std::string_view& line) {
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

} // namespace

std::optional<SocketCounts> ParseSocketCounts(std::string_view sockstat, Transport transport) {
    std::string_view prefix = transport == Transport::Tcp ? "TCP:" : "UDP:";
    while (!sockstat.empty()) {
        std::size_t end = sockstat.find('\n');
        std::string_view line = sockstat.substr(0, end);
        sockstat = end == std::string_view::npos ? std::string_view{} : sockstat.substr(end + 1);
        if (!line.starts_with(prefix)) {
            continue;
        }
        line.remove_prefix(prefix.size());
        SocketCounts counts;
        bool sawInUse = false;
        // The line is pairs of a name and a number: "inuse 3 orphan 0 tw 1 ...".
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
        return sawInUse ? std::optional(counts) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<SocketCounts> ReadSocketCounts(Transport transport) {
    std::string text;
    if (ReadProcNetFile("sockstat", text) != 0) {
        return std::nullopt;
    }
    return ParseSocketCounts(text, transport);
}

} // namespace ce::net
