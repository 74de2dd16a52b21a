/*
 * Turns the text into a flat list of protocol, field and value, pairing a header line with the
 * values line after it word by word. Parse walks the text through string views and copies what it
 * keeps, so the result does not depend on the caller's buffer. Get then scans that list.
 */
#include "network/snmp_counters.h"

#include <charconv>
#include <optional>

namespace ce::net {

namespace {

std::string_view NextLine(std::string_view& text)
{
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    return line;
}

std::string_view NextWord(std::string_view& line)
{
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    std::size_t end = line.find_first_of(" \t\r", start);
    std::string_view word = line.substr(start, end == std::string_view::npos ? end : end - start);
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
    return word;
}

// Counters are unsigned 64-bit in the kernel, but a few (MaxConn) print -1.
std::optional<std::uint32_t> ParseCounter(std::string_view word)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars takes no minus sign for unsigned types, so negative values go through a signed
    // parse: -1 becomes 0xFFFFFFFF.
    if (!word.empty() && word.front() == '-') {
        long long value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        if (ec != std::errc{} || end != last) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end != last) {
        return std::nullopt;
    }
    // Keeps the low 32 bits, so a large counter wraps: 4294967301 reads as 5.
    return static_cast<std::uint32_t>(value);
}

// "Tcp: a b c" gives "Tcp" and leaves " a b c"; empty without a colon.
std::string_view TakeProtocol(std::string_view& line)
{
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::string_view protocol = line.substr(0, colon);
    line.remove_prefix(colon + 1);
    return protocol;
}

} // namespace

SnmpCounters SnmpCounters::Parse(std::string_view text)
{
    SnmpCounters counters;
    while (!text.empty()) {
        std::string_view names = NextLine(text);
        std::string_view protocol = TakeProtocol(names);
        if (protocol.empty()) {
            continue;
        }
        // The values follow on the next line with the same protocol prefix;
        // anything else means the header stands alone and is skipped.
        std::string_view peek = text;
        // Read through a copy, so that a line which does not match stays in text and is tried as a
        // header itself on the next round.
        std::string_view values = NextLine(peek);
        if (TakeProtocol(values) != protocol) {
            continue;
        }
        text = peek;
        for (std::string_view name = NextWord(names); !name.empty(); name = NextWord(names)) {
            std::string_view word = NextWord(values);
            // With fewer values than names, the remaining fields are not stored and read as 0.
            if (word.empty()) {
                break;
            }
            // A malformed value is dropped, but its word is already consumed, so later names still
            // meet their own values: for "a b c" and "1 x 3", a is 1 and c is 3.
            if (auto value = ParseCounter(word)) {
                counters.counters_.push_back({std::string(protocol), std::string(name), *value});
            }
        }
    }
    return counters;
}

std::uint32_t SnmpCounters::Get(std::string_view protocol, std::string_view field) const
{
    for (const Counter& counter : counters_) {
        if (counter.protocol == protocol && counter.field == field) {
            return counter.value;
        }
    }
    return 0;
}

} // namespace ce::net
