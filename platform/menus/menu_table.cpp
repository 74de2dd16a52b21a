/*
 * Stores menus in numbered slots and turns handles back into them. Add fills a slot and packs its
 * number and generation into the handle; Find and RemoveLocked unpack that and compare it with the
 * slot before they touch the menu. One mutex guards the slots, the free list and the live count,
 * but not the fields of a Menu once Find has returned it. OwnedMenu sits on top and releases
 * through DestroyMenu.
 */
#include "menus/menu_table.h"

#include <utility>

#include "winuser.h"
#include "winuser_menus.h"

namespace ce::menus {

namespace {

// A handle is (generation << 20) | (slot << 4) | 6: never null, never an
// HWND (those end in 2), and stale once its slot is reused.
constexpr std::uintptr_t kTag = 0x6;
constexpr std::size_t kMaxSlots = 1u << 16;
constexpr std::uint32_t kGenerationMask = 0xFFF;

HMENU MakeHandle(std::size_t slot, std::uint32_t generation)
{
    // Slot 1 in generation 1 gives 0x100000 | 0x10 | 0x6 = 0x100016.
    return reinterpret_cast<HMENU>((static_cast<std::uintptr_t>(generation) << 20) |
                                   (static_cast<std::uintptr_t>(slot) << 4) | kTag);
}

bool Decode(HMENU handle, std::size_t& slot, std::uint32_t& generation)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Higher bits would be lost in the masks below, and a wrong value could then pass for a valid
    // handle.
    if ((value & 0xF) != kTag || value > 0xFFFFFFFFu)
        return false;
    slot = (value >> 4) & (kMaxSlots - 1);
    generation = static_cast<std::uint32_t>(value >> 20) & kGenerationMask;
    return true;
}

} // namespace

bool MenuItem::IsSeparator() const
{
    return (flags & MF_SEPARATOR) != 0;
}

bool MenuItem::IsEnabled() const
{
    return !IsSeparator() && !(flags & (MF_GRAYED | MF_DISABLED));
}

MenuTable& MenuTable::Instance()
{
    static MenuTable table;
    return table;
}

HMENU MenuTable::Add(std::shared_ptr<Menu> menu)
{
    std::lock_guard lock(mutex_);
    std::size_t slot;
    if (!free_.empty()) {
        slot = free_.front();
        free_.pop_front();
    } else {
        slot = slots_.size() + 1; // slot 0 stays unused
        if (slot >= kMaxSlots)
            return nullptr;
        slots_.resize(slot + 1);
    }
    Slot& entry = slots_[slot];
    // A new generation on each use makes handles from the slot's earlier use fail. After 0xFFF the
    // mask gives 0, which is moved on to 1, so 0 marks a slot never filled.
    entry.generation = (entry.generation + 1) & kGenerationMask;
    if (entry.generation == 0)
        entry.generation = 1;
    entry.menu = std::move(menu);
    ++live_;
    return MakeHandle(slot, entry.generation);
}

std::shared_ptr<Menu> MenuTable::Find(HMENU handle) const
{
    std::size_t slot;
    std::uint32_t generation;
    if (!Decode(handle, slot, generation))
        return nullptr;
    std::lock_guard lock(mutex_);
    if (slot >= slots_.size() || slots_[slot].generation != generation)
        return nullptr;
    // A freed slot keeps its generation until it is reused, so a destroyed handle gets this far
    // and is refused by the null pointer.
    return slots_[slot].menu;
}

void MenuTable::Remove(HMENU handle)
{
    std::lock_guard lock(mutex_);
    // The recursion needs a separate function because the mutex cannot be locked twice by one
    // thread.
    RemoveLocked(handle);
}

void MenuTable::RemoveLocked(HMENU handle)
{
    std::size_t slot;
    std::uint32_t generation;
    if (!Decode(handle, slot, generation) || slot >= slots_.size() || slots_[slot].generation != generation ||
        !slots_[slot].menu)
        return;
    // Emptied before the recursion, so a second visit stops at the test above. The local pointer
    // keeps the items alive during the walk.
    std::shared_ptr<Menu> gone = std::exchange(slots_[slot].menu, nullptr);
    free_.push_back(slot);
    --live_;
    for (const MenuItem& item : gone->items)
        if (item.submenu != nullptr)
            RemoveLocked(item.submenu);
}

std::size_t MenuTable::LiveCount() const
{
    std::lock_guard lock(mutex_);
    return live_;
}

std::shared_ptr<Menu> FindMenu(HMENU handle)
{
    auto menu = MenuTable::Instance().Find(handle);
    if (!menu)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return menu;
}

std::size_t LiveMenuCount()
{
    return MenuTable::Instance().LiveCount();
}

OwnedMenu::OwnedMenu(OwnedMenu&& other) noexcept : menu_(std::exchange(other.menu_, nullptr)) {}

OwnedMenu& OwnedMenu::operator=(OwnedMenu&& other) noexcept
{
    // Without this test a self-move would destroy the menu it is meant to keep.
    if (this != &other) {
        if (menu_ != nullptr)
            DestroyMenu(menu_);
        menu_ = std::exchange(other.menu_, nullptr);
    }
    return *this;
}

OwnedMenu::~OwnedMenu()
{
    if (menu_ != nullptr)
        DestroyMenu(menu_);
}

HMENU OwnedMenu::Release()
{
    return std::exchange(menu_, nullptr);
}

} // namespace ce::menus
