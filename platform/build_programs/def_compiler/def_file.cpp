/*
 * Parses module-definition text line by line into a DefFile, stopping at the first problem with
 * its line number. ParseDefFile strips comments, splits the line into words, tracks whether an
 * EXPORTS section is open and passes each entry to ParseExport. That function judges an entry by
 * itself; repeated names and ordinals are caught in ParseDefFile, which keeps the sets of those
 * already seen.
 */
#include "def_file.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

namespace cedef {
namespace {

bool IsIdentifier(std::string_view word)
{
    const auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    return !word.empty() && start(word[0]) &&
           std::all_of(word.begin() + 1, word.end(), [&](char c) { return start(c) || (c >= '0' && c <= '9'); });
}

std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// One EXPORTS entry; an error message when it is malformed.
std::variant<DefExport, std::string> ParseExport(std::vector<std::string> words)
{
    // "@ 240" is "@240".
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "@") {
            // Joining the two leaves one form to parse below. An @ that is the last word stays
            // alone and is refused as unexpected.
            words[i] += words[i + 1];
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }

    DefExport entry;
    // There must be at least one word; ParseDefFile skips blank lines and a bare EXPORTS before it
    // calls.
    const std::string& first = words[0];
    const std::size_t equals = first.find('=');
    // Foo=Bar exports the function Bar as Foo. Without an equals sign, substr up to npos takes the
    // whole word, which then serves as both.
    entry.name = first.substr(0, equals);
    entry.symbol = equals == std::string::npos ? entry.name : first.substr(equals + 1);
    if (!IsIdentifier(entry.name))
        return "bad export name \"" + entry.name + "\"";
    // A forwarder such as Other.Func contains a dot, which IsIdentifier does not accept.
    if (!IsIdentifier(entry.symbol))
        return "bad function name \"" + entry.symbol + "\" (forwarders are not supported)";

    bool hasOrdinal = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() > 1 && word[0] == '@' && !hasOrdinal) {
            unsigned value = 0;
            const auto [end, error] = std::from_chars(word.data() + 1, word.data() + word.size(), value);
            // from_chars stops at the first character that is no digit, so the end is checked as
            // well: @12x reads 12 and leaves the x. 0 is refused because it marks an entry without
            // an ordinal.
            if (error != std::errc() || end != word.data() + word.size() || value < 1 || value > 0xFFFF)
                return "bad ordinal \"" + word + "\" (1 to 65535)";
            entry.ordinal = static_cast<std::uint16_t>(value);
            hasOrdinal = true;
        } else if (word == "NONAME" && hasOrdinal && !entry.noName) {
            // Taken only after an ordinal, which is the one way left to find an entry without a
            // name.
            entry.noName = true;
        } else if (word == "PRIVATE") {
            // Only about import libraries, which there are none of here.
        } else if (word == "DATA") {
            return "exported data is not supported";
        } else {
            return "unexpected \"" + word + "\"";
        }
    }
    return entry;
}

} // namespace

std::variant<DefFile, DefError> ParseDefFile(std::string_view text)
{
    DefFile file;
    bool inExports = false;
    std::set<std::string> names;
    std::set<std::uint16_t> ordinals;
    int lineNumber = 0;
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) {
        ++lineNumber;
        line = line.substr(0, line.find(';'));
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        if (words[0] == "LIBRARY") {
            if (words.size() > 2)
                return DefError{lineNumber, "LIBRARY takes one name"};
            file.library = words.size() == 2 ? words[1] : "";
            // Entries after a LIBRARY line need a new EXPORTS line first.
            inExports = false;
            continue;
        }
        static const std::set<std::string> otherStatements{"NAME",      "HEAPSIZE", "SECTIONS",
                                                           "STACKSIZE", "STUB",     "VERSION"};
        // Tested before the section state, so that these words are refused inside EXPORTS too and
        // not read as export names.
        if (otherStatements.contains(words[0]))
            return DefError{lineNumber, "unsupported statement \"" + words[0] + "\""};
        if (words[0] == "EXPORTS") {
            inExports = true;
            // The first entry may stand on the EXPORTS line itself; what remains of the line is
            // parsed as one.
            words.erase(words.begin());
            if (words.empty())
                continue;
        } else if (!inExports) {
            return DefError{lineNumber, "unsupported statement \"" + words[0] + "\""};
        }
        auto parsed = ParseExport(std::move(words));
        if (const auto* message = std::get_if<std::string>(&parsed))
            return DefError{lineNumber, *message};
        DefExport& entry = std::get<DefExport>(parsed);
        if (!names.insert(entry.name).second)
            return DefError{lineNumber, "\"" + entry.name + "\" is exported twice"};
        // 0 means no ordinal, so it may occur in many entries.
        if (entry.ordinal != 0 && !ordinals.insert(entry.ordinal).second)
            return DefError{lineNumber, "ordinal " + std::to_string(entry.ordinal) + " is used twice"};
        file.exports.push_back(std::move(entry));
    }
    return file;
}

} // namespace cedef
