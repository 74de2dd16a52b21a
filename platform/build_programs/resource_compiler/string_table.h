// String tables: strings by id, stored in blocks of 16 (block id = id / 16 + 1),
// each string a length word and its UTF-16 units without a terminator.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cerc {

class StringTable {
public:
    // False when the id is taken already.
    bool Add(std::uint16_t id, std::u16string text);

    struct Block {
        std::uint16_t id;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Block> Blocks() const;

private:
    std::map<std::uint16_t, std::u16string> strings_;
};

} // namespace cerc
