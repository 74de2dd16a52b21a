// Module-definition (.def) files: the LIBRARY statement and the EXPORTS list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cedef {

struct DefExport {
    std::string name;          // the name callers ask for
    std::string symbol;        // the extern "C" function that implements it
    std::uint16_t ordinal = 0; // 0 when none is given
    bool noName = false;       // found by ordinal only
};

struct DefFile {
    std::string library;
    std::vector<DefExport> exports;
};

struct DefError {
    int line;
    std::string message;
};

// Reads lines of the forms
//   LIBRARY [name]
//   EXPORTS
//   Name[=symbol] [@ordinal [NONAME]] [PRIVATE]
// with ";" starting a comment. Names and symbols are C identifiers; names
// and ordinals (1 to 65535) are unique; exported data, forwarders and the
// other statements are refused.
std::variant<DefFile, DefError> ParseDefFile(std::string_view text);

} // namespace cedef
