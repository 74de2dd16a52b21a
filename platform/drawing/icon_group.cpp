/*
 * Chooses one image from an icon or cursor group directory in a single pass over its entries,
 * keeping the best candidate so far. The header and total length are checked first, so the loop
 * reads its entries without further bounds checks. Closeness in size decides, and depth matters
 * just between equally close entries.
 */
#include "drawing/icon_group.h"

#include <cstdlib>

namespace ce::gdi {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 14;

// Reads a little-endian word. The caller must make sure that at + 1 is still inside the span.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::optional<std::uint16_t> PickIconFromGroup(std::span<const std::uint8_t> directory, bool icon, int width,
                                               int height)
{
    if (directory.size() < kHeaderSize)
        return std::nullopt;
    const std::uint16_t type = Word(directory, 2);
    const std::uint16_t count = Word(directory, 4);
    // Two entries need 6 + 14 * 2 = 34 bytes; a shorter directory is refused as a whole.
    if (Word(directory, 0) != 0 || type != (icon ? 1 : 2) || count == 0 ||
        directory.size() < kHeaderSize + kEntrySize * count)
        return std::nullopt;
    if (width <= 0)
        width = kSystemIconSize;
    if (height <= 0)
        height = kSystemIconSize;

    std::optional<std::uint16_t> best;
    long bestDistance = 0;
    int bestBits = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + kEntrySize * i;
        int entryWidth = 0;
        int entryHeight = 0;
        int bits = 0;
        if (icon) {
            // A byte of 0 stands for 256 pixels.
            entryWidth = directory[at] == 0 ? 256 : directory[at];
            entryHeight = directory[at + 1] == 0 ? 256 : directory[at + 1];
            bits = Word(directory, at + 6);
            // The shifts count the depth: 16 colours go 8, 4, 2, 1, which makes 4 bits.
            if (bits == 0 && directory[at + 2] != 0) {
                // Old entries give a colour count instead of a depth.
                for (int colors = directory[at + 2]; colors > 1; colors >>= 1)
                    ++bits;
            }
        } else {
            // Cursor entries hold words, the height doubled for the mask.
            entryWidth = Word(directory, at);
            entryHeight = Word(directory, at + 2) / 2;
            bits = Word(directory, at + 6);
        }
        const long distance = std::labs(long(entryWidth) - width) + std::labs(long(entryHeight) - height);
        // Both tests are strict, so the earlier of two equal entries stays. For a wanted 32x32, a
        // 16x16 and a 48x48 entry are both 32 away, and the deeper one wins.
        if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = Word(directory, at + 12);
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

} // namespace ce::gdi
