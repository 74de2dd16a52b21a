/*
 * Collects strings in a map sorted by id and writes them out in blocks, so the blocks come in
 * ascending order whatever the order of the Add calls.
 */
#include "string_table.h"

#include "byte_writer.h"

namespace cerc {

bool StringTable::Add(std::uint16_t id, std::u16string text)
{
    return strings_.emplace(id, std::move(text)).second;
}

std::vector<StringTable::Block> StringTable::Blocks() const
{
    std::vector<Block> blocks;
    auto next = strings_.begin();
    while (next != strings_.end()) {
        const unsigned blockIndex = next->first / 16;
        ByteWriter out;
        for (unsigned slot = 0; slot < 16; ++slot) {
            const auto found = strings_.find(static_cast<std::uint16_t>(blockIndex * 16 + slot));
            // An unused id still writes a zero length, which keeps the later strings in their
            // slots.
            const std::u16string text = found == strings_.end() ? std::u16string{} : found->second;
            out.Word(static_cast<std::uint16_t>(text.size()));
            out.Text(text, false);
        }
        blocks.push_back(Block{static_cast<std::uint16_t>(blockIndex + 1), out.Take()});
        const unsigned nextStart = (blockIndex + 1) * 16;
        // For id 0xFFFF the next start is 65536, which as a 16-bit key would wrap to 0 and begin
        // again.
        if (nextStart > 0xFFFF)
            break;
        next = strings_.lower_bound(static_cast<std::uint16_t>(nextStart));
    }
    return blocks;
}

} // namespace cerc
