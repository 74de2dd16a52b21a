// The counters of /proc/net/snmp, found by the field names on each
// protocol's header line rather than by position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ce::net {

class SnmpCounters {
public:
    // Takes the text of the file: for each protocol a line of field names
    // ("Tcp: RtoAlgorithm RtoMin ...") followed by a line of values.
    static SnmpCounters Parse(std::string_view text);

    // The counter truncated to 32 bits (so -1 reads 0xFFFFFFFF); 0 when the
    // file lacks it.
    std::uint32_t Get(std::string_view protocol, std::string_view field) const;

private:
    struct Counter {
        std::string protocol;
        std::string field;
        std::uint32_t value;
    };
    std::vector<Counter> counters_;
};

} // namespace ce::net
