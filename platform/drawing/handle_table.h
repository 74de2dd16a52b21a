// The process's GDI handles. A handle carries a slot number and that slot's
// generation, so a deleted or foreign handle is refused by a table lookup and
// never dereferenced.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "drawing/gdi_object.h"

namespace ce::gdi {

class HandleTable {
public:
    static HandleTable& Instance();

    // Stock objects live in fixed slots that are never freed.
    HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    void* Add(GdiObject::Body body);
    std::shared_ptr<GdiObject> Find(const void* handle) const;

    template <typename T>
    std::shared_ptr<T> Find(const void* handle) const
    {
        auto object = Find(handle);
        if (!object)
            return nullptr;
        T* body = std::get_if<T>(&object->body);
        if (!body)
            return nullptr;
        return std::shared_ptr<T>(object, body);
    }

    // Selection bookkeeping: a selected object cannot be deleted. PinIf pins
    // only when allowed(object) holds, checked under the same lock.
    std::shared_ptr<GdiObject> Pin(const void* handle)
    {
        return PinIf(handle, [](const GdiObject&) { return true; });
    }
    template <typename Allowed>
    std::shared_ptr<GdiObject> PinIf(const void* handle, Allowed allowed)
    {
        std::scoped_lock lock(mutex_);
        std::size_t index = 0;
        if (!Decode(handle, index) || !allowed(*slots_[index].object))
            return nullptr;
        ++slots_[index].object->selections;
        return slots_[index].object;
    }
    void Unpin(const std::shared_ptr<GdiObject>& object);

    enum class Removal { Removed, Stock, Selected, Invalid };
    template <typename T>
    Removal Remove(const void* handle)
    {
        return RemoveIf(handle, [](const GdiObject& object) { return std::holds_alternative<T>(object.body); });
    }
    // Removes any kind except device contexts and icons.
    Removal RemoveDrawingObject(const void* handle);

    // A stock object by its GetStockObject number, or a system colour's brush
    // by COLOR_ index plus kSysColorBase; null when there is none.
    void* Stock(int number) const;
    static constexpr int kSysColorBase = 100;
    // The 1x1 bitmap that a fresh memory DC holds.
    static constexpr int kStockBitmap = 99;

    std::size_t LiveCount() const;
    // Drops every object that is not stock.
    void Reset();

private:
    struct Slot {
        std::uint32_t generation = 1;
        std::shared_ptr<GdiObject> object;
    };

    template <typename Predicate>
    Removal RemoveIf(const void* handle, Predicate kindMatches);
    void* AddStock(GdiObject::Body body, int number);
    bool Decode(const void* handle, std::size_t& index) const;
    void* Encode(std::size_t index) const;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
    std::vector<void*> stock_;
    std::size_t live_ = 0;
};

template <typename Predicate>
HandleTable::Removal HandleTable::RemoveIf(const void* handle, Predicate kindMatches)
{
    std::shared_ptr<GdiObject> released;
    {
        std::scoped_lock lock(mutex_);
        std::size_t index = 0;
        if (!Decode(handle, index) || !kindMatches(*slots_[index].object))
            return Removal::Invalid;
        Slot& slot = slots_[index];
        if (slot.object->stock)
            return Removal::Stock;
        if (slot.object->selections > 0)
            return Removal::Selected;
        released = std::move(slot.object);
        ++slot.generation;
        free_.push_back(index);
        --live_;
    }
    return Removal::Removed;
}

} // namespace ce::gdi
