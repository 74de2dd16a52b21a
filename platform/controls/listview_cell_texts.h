// The texts of a list's cells, each distinct text kept once. A long list
// repeats most of its texts (the same addresses, names and states row after
// row), so a cell holds a 32-bit value: 0 for no text, a short text of digits
// and a few signs packed into the value itself (ports, counts), or the number
// of a text in the list's pool, which counts the cells that show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ce::controls {

using CellValue = std::uint32_t;

inline constexpr CellValue kNoText = 0;
// A packed value: the top bit, the length in the three bits below it, and
// up to seven 4-bit symbols from the lowest bits up.
inline constexpr CellValue kPacked = 0x80000000u;
inline constexpr char16_t kPackedSymbols[16] = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                                u'8', u'9', u'.', u'-', u':', u' ', u',', u'%'};

// Two packed symbols (the low one first) as the two units they stand for,
// the first in the low half: a compare reads a pair of units a look-up.
inline constexpr auto kPackedPairs = [] {
    struct Pairs {
        std::uint32_t units[256];
    } pairs{};
    for (std::size_t both = 0; both < 256; ++both)
        pairs.units[both] = static_cast<std::uint32_t>(kPackedSymbols[both & 0xF]) |
                            static_cast<std::uint32_t>(kPackedSymbols[both >> 4]) << 16;
    return pairs;
}();

inline bool IsPacked(CellValue value)
{
    return (value & kPacked) != 0;
}

inline std::size_t PackedLength(CellValue value)
{
    return (value >> 28) & 7;
}

// A cell's text as read: a view into the pool, or a packed text unpacked.
// Valid until the pool next changes.
class CellText {
public:
    CellText() = default;
    explicit CellText(std::u16string_view pooled) : pooled_(pooled) {}

    std::u16string_view View() const
    {
        return unpackedLength_ != 0 ? std::u16string_view(unpacked_, unpackedLength_) : pooled_;
    }
    bool empty() const { return View().empty(); }

private:
    friend class CellTexts;

    std::u16string_view pooled_;
    char16_t unpacked_[8] = {};
    std::size_t unpackedLength_ = 0;
};

class CellTexts {
public:
    CellTexts();

    CellText Read(CellValue value) const;
    // Whether the value reads as the NUL-ended text. The text is read in
    // order and no further than the first unit that differs, so it may end
    // anywhere. Inline: a refresh asks it of every cell.
    [[gnu::always_inline]] bool Holds(CellValue value, const char16_t* text) const
    {
        if (value == kNoText)
            return text[0] == 0;
        if (IsPacked(value))
            return HoldsPacked(value, text);
        const Entry& entry = entries_[value];
        const char16_t* held = units_.data() + entry.start;
        const std::size_t length = entry.length;
        // A held text has no NUL, so the caller's is never read past its end.
        std::size_t at = 0;
        for (; at + 4 <= length; at += 4) {
            if (text[at] != held[at] || text[at + 1] != held[at + 1] || text[at + 2] != held[at + 2] ||
                text[at + 3] != held[at + 3])
                return false;
        }
        for (; at < length; ++at)
            if (text[at] != held[at])
                return false;
        return text[length] == 0;
    }
    // The value for the text, holding its pooled copy for one more cell.
    CellValue Take(std::u16string_view text);
    // A cell lets go of its value; a pooled text no cell shows goes.
    void Drop(CellValue value);
    // Forgets every text and lets their storage go.
    void Clear();

    // Pooled texts, and the pool's storage in bytes; for tests.
    std::size_t PooledCount() const { return entries_.size() - 1 - free_.size(); }
    std::size_t StorageBytes() const;

private:
    struct Entry {
        std::uint32_t start = 0; // in units_
        std::uint32_t length = 0;
        std::uint32_t uses = 0; // cells showing it; 0 for a free entry
        std::uint32_t hash = 0;
    };

    [[gnu::always_inline]] static bool HoldsPacked(CellValue value, const char16_t* text)
    {
        const std::size_t length = PackedLength(value);
        CellValue rest = value;
        std::size_t at = 0;
        // Still unit by unit, so that a shorter text is not read past its end.
        for (; at + 2 <= length; at += 2, rest >>= 8) {
            const std::uint32_t pair = kPackedPairs.units[rest & 0xFF];
            if (text[at] != static_cast<char16_t>(pair) || text[at + 1] != static_cast<char16_t>(pair >> 16))
                return false;
        }
        if (at < length && text[at] != kPackedSymbols[rest & 0xF])
            return false;
        return text[length] == 0;
    }
    static std::uint32_t Hash(std::u16string_view text);
    std::u16string_view TextOf(const Entry& entry) const { return {units_.data() + entry.start, entry.length}; }
    // The slot that holds the text's entry, or the empty slot where it goes.
    std::size_t SlotFor(std::u16string_view text, std::uint32_t hash) const;
    void Unlink(std::uint32_t index);
    void GrowSlots();
    void Compact();

    std::vector<Entry> entries_;       // entry 0 stands for no text and is never used
    std::vector<std::uint32_t> free_;  // entries to reuse
    std::vector<char16_t> units_;      // the texts back to back
    std::size_t deadUnits_ = 0;        // units of texts that went
    std::vector<std::uint32_t> slots_; // open addressing by hash; 0 is an empty slot
    std::size_t used_ = 0;             // slots in use
};

} // namespace ce::controls
