#include "controls/listview_cell_texts.h"

#include <algorithm>

namespace ce::controls {

namespace {

constexpr std::size_t kMostPacked = 7;

// A pool needs no hash slots until its first text; it never holds so many
// texts that a number reaches the packed values.
constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kMostEntries = kPacked - 1;
// Storage of texts that went is given back once it is most of the pool.
constexpr std::size_t kDeadUnitsKept = 4096;

int SymbolIndex(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    const char16_t* found = std::find(kPackedSymbols + 10, kPackedSymbols + 16, unit);
    return found != kPackedSymbols + 16 ? static_cast<int>(found - kPackedSymbols) : -1;
}

// The packed value of a short text of symbols, or 0.
CellValue Pack(std::u16string_view text)
{
    if (text.empty() || text.size() > kMostPacked)
        return kNoText;
    CellValue value = kPacked | static_cast<CellValue>(text.size() << 28);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const int symbol = SymbolIndex(text[at]);
        if (symbol < 0)
            return kNoText;
        value |= static_cast<CellValue>(symbol) << (4 * at);
    }
    return value;
}

} // namespace

CellTexts::CellTexts() : entries_(1) {}

std::uint32_t CellTexts::Hash(std::u16string_view text)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (char16_t unit : text)
        hash = (hash ^ unit) * 16777619u;
    return hash;
}

CellText CellTexts::Read(CellValue value) const
{
    CellText text;
    if (value == kNoText)
        return text;
    if (IsPacked(value)) {
        text.unpackedLength_ = PackedLength(value);
        CellValue rest = value;
        for (std::size_t at = 0; at < text.unpackedLength_; ++at, rest >>= 4)
            text.unpacked_[at] = kPackedSymbols[rest & 0xF];
        return text;
    }
    return CellText(TextOf(entries_[value]));
}

std::size_t CellTexts::SlotFor(std::u16string_view text, std::uint32_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t index = slots_[slot];
        if (index == 0)
            return slot;
        const Entry& entry = entries_[index];
        if (entry.hash == hash && TextOf(entry) == text)
            return slot;
    }
}

CellValue CellTexts::Take(std::u16string_view text)
{
    if (text.empty())
        return kNoText;
    if (CellValue packed = Pack(text); packed != kNoText)
        return packed;
    if ((used_ + 1) * 2 > slots_.size())
        GrowSlots();
    const std::uint32_t hash = Hash(text);
    const std::size_t slot = SlotFor(text, hash);
    if (std::uint32_t index = slots_[slot]; index != 0) {
        ++entries_[index].uses;
        return index;
    }
    if (free_.empty() && entries_.size() > kMostEntries)
        return kNoText;
    if (units_.size() + text.size() > UINT32_MAX)
        Compact();
    if (units_.size() + text.size() > UINT32_MAX)
        return kNoText;
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    entries_[index] =
        Entry{static_cast<std::uint32_t>(units_.size()), static_cast<std::uint32_t>(text.size()), 1, hash};
    units_.insert(units_.end(), text.begin(), text.end());
    slots_[slot] = index;
    ++used_;
    return index;
}

void CellTexts::Drop(CellValue value)
{
    if (value == kNoText || IsPacked(value))
        return;
    Entry& entry = entries_[value];
    if (--entry.uses != 0)
        return;
    Unlink(value);
    deadUnits_ += entry.length;
    entry = Entry{};
    free_.push_back(value);
    if (used_ == 0)
        Clear(); // the last text went: the storage goes with it
    else if (deadUnits_ > kDeadUnitsKept && deadUnits_ * 2 > units_.size())
        Compact();
}

// Linear probing closes the gap a removal leaves by moving later entries of
// the same run back, so no slot is ever marked as deleted.
void CellTexts::Unlink(std::uint32_t index)
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t gap = entries_[index].hash & mask;
    while (slots_[gap] != index)
        gap = (gap + 1) & mask;
    for (std::size_t next = (gap + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
        const std::size_t home = entries_[slots_[next]].hash & mask;
        // It stays where it is while its home lies after the gap, up to it.
        const bool stays = gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
        if (stays)
            continue;
        slots_[gap] = slots_[next];
        gap = next;
    }
    slots_[gap] = 0;
    --used_;
}

void CellTexts::GrowSlots()
{
    std::vector<std::uint32_t> slots(std::max(kFirstSlots, slots_.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t index : slots_) {
        if (index == 0)
            continue;
        std::size_t slot = entries_[index].hash & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = index;
    }
    slots_.swap(slots);
}

void CellTexts::Compact()
{
    std::vector<char16_t> units;
    units.reserve(units_.size() - deadUnits_);
    for (Entry& entry : entries_) {
        if (entry.uses == 0)
            continue;
        const std::u16string_view text = TextOf(entry);
        entry.start = static_cast<std::uint32_t>(units.size());
        units.insert(units.end(), text.begin(), text.end());
    }
    units_.swap(units);
    deadUnits_ = 0;
}

void CellTexts::Clear()
{
    // Assigned afresh: a cleared vector would keep its storage.
    entries_ = std::vector<Entry>(1);
    free_ = std::vector<std::uint32_t>();
    units_ = std::vector<char16_t>();
    deadUnits_ = 0;
    slots_ = std::vector<std::uint32_t>();
    used_ = 0;
}

std::size_t CellTexts::StorageBytes() const
{
    return entries_.capacity() * sizeof(Entry) + free_.capacity() * sizeof(std::uint32_t) +
           units_.capacity() * sizeof(char16_t) + slots_.capacity() * sizeof(std::uint32_t);
}

} // namespace ce::controls
