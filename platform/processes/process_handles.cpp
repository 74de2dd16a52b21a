/*
 * Hands out handles that pack a tag, a generation and a slot index, and maps them back to shared
 * child records. Closing a handle empties its slot, advances the generation and queues the slot
 * for reuse, so the old handle stops matching. The public methods take the mutex and leave the
 * decoding to Lookup.
 */
#include "processes/process_handles.h"

namespace ce::processes {
namespace {

static_assert(sizeof(void*) == 8, "handles pack a tag, a generation and a slot into 64 bits");

// The tag makes a non-canonical address, which no real pointer is.
constexpr std::uintptr_t kTag = std::uintptr_t{0x7C0D} << 48;
constexpr std::uintptr_t kTagMask = std::uintptr_t{0xFFFF} << 48;
constexpr unsigned kSlotBits = 20;
constexpr std::uintptr_t kSlotMask = (std::uintptr_t{1} << kSlotBits) - 1;
constexpr std::uint32_t kGenerationMask = (1u << 28) - 1;

// Slot 2 in generation 1 gives 0x7C0D000000100002: 16 bits of tag, 28 of generation, 20 of slot.
HANDLE Encode(std::size_t index, std::uint32_t generation)
{
    return reinterpret_cast<HANDLE>(kTag | (std::uintptr_t{generation} << kSlotBits) | index);
}

} // namespace

ProcessHandles& ProcessHandles::Instance()
{
    static ProcessHandles handles;
    return handles;
}

HANDLE ProcessHandles::Add(HandleKind kind, std::shared_ptr<ChildProcess> child)
{
    const std::lock_guard lock(mutex_);
    std::size_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        // Index 0xFFFFF is the last that fits in the slot bits, so the table stops at 1048576
        // slots.
        if (slots_.size() > kSlotMask)
            return nullptr;
        index = slots_.size();
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.kind = kind;
    slot.child = std::move(child);
    return Encode(index, slot.generation);
}

// Callers hold mutex_ and use the result under it, since a growing slots_ moves its elements.
const ProcessHandles::Slot* ProcessHandles::Lookup(HANDLE handle) const
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & kTagMask) != kTag)
        return nullptr;
    const std::size_t index = value & kSlotMask;
    const auto generation = static_cast<std::uint32_t>((value & ~kTagMask) >> kSlotBits);
    if (index >= slots_.size() || slots_[index].generation != generation || !slots_[index].child)
        return nullptr;
    return &slots_[index];
}

std::shared_ptr<ChildProcess> ProcessHandles::Find(HANDLE handle, HandleKind kind) const
{
    const std::lock_guard lock(mutex_);
    const Slot* slot = Lookup(handle);
    return slot != nullptr && slot->kind == kind ? slot->child : nullptr;
}

std::shared_ptr<ChildProcess> ProcessHandles::FindAny(HANDLE handle) const
{
    const std::lock_guard lock(mutex_);
    const Slot* slot = Lookup(handle);
    return slot != nullptr ? slot->child : nullptr;
}

bool ProcessHandles::Close(HANDLE handle)
{
    // Declared before the lock, so it is destroyed after the unlock: if this was the last
    // reference, the child's destructor runs without the mutex held.
    std::shared_ptr<ChildProcess> released;
    const std::lock_guard lock(mutex_);
    const Slot* found = Lookup(handle);
    if (found == nullptr)
        return false;
    const std::size_t index = static_cast<std::size_t>(found - slots_.data());
    Slot& slot = slots_[index];
    released = std::move(slot.child);
    // Runs from 1 to 0xFFFFFFF and then back to 1, so it stays within its 28 bits and is never 0.
    slot.generation = (slot.generation % kGenerationMask) + 1;
    free_.push_back(index);
    return true;
}

} // namespace ce::processes
