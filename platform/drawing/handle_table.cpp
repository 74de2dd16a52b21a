/*
 * Maps opaque handles to shared GDI objects through a vector of reusable slots. A handle combines
 * a slot number with the slot's generation, so a handle kept after its slot is emptied and reused
 * no longer decodes. The constructor fills in the stock objects, which Reset leaves in place and
 * the live count excludes. Encode and Decode do no locking; their callers hold the table's lock.
 */
#include "drawing/handle_table.h"

#include <cstring>

#include "drawing/sys_colors.h"

namespace ce::gdi {
namespace {

static_assert(sizeof(void*) == 8, "handles carry a 32-bit generation above the slot number");

// Low bits of every handle, so that small integers and pointers are refused.
constexpr std::uintptr_t kMarker = 0xA;

LOGFONT SystemLogFont()
{
    LOGFONT font{};
    font.lfHeight = -11; // 8 points at 96 dpi: a 13-pixel cell
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const char16_t face[] = u"Tahoma";
    // The size includes the terminating zero.
    std::memcpy(font.lfFaceName, face, sizeof face);
    return font;
}

} // namespace

HandleTable& HandleTable::Instance()
{
    static HandleTable table;
    return table;
}

HandleTable::HandleTable()
{
    // Indexed by stock number, with the system colour brushes from kSysColorBase on; numbers that
    // get no object stay null.
    stock_.assign(kSysColorBase + kSysColorCount, nullptr);
    AddStock(Brush{RGB(255, 255, 255), false}, WHITE_BRUSH);
    AddStock(Brush{RGB(192, 192, 192), false}, LTGRAY_BRUSH);
    AddStock(Brush{RGB(128, 128, 128), false}, GRAY_BRUSH);
    AddStock(Brush{RGB(64, 64, 64), false}, DKGRAY_BRUSH);
    AddStock(Brush{RGB(0, 0, 0), false}, BLACK_BRUSH);
    AddStock(Brush{0, true}, NULL_BRUSH);
    AddStock(Pen{PS_SOLID, 1, RGB(255, 255, 255)}, WHITE_PEN);
    AddStock(Pen{PS_SOLID, 1, RGB(0, 0, 0)}, BLACK_PEN);
    AddStock(Pen{PS_NULL, 1, 0}, NULL_PEN);
    AddStock(Font{SystemLogFont(), nullptr}, SYSTEM_FONT);
    AddStock(Font{SystemLogFont(), nullptr}, DEFAULT_GUI_FONT);
    AddStock(Bitmap{std::make_shared<Surface>(1, 1)}, kStockBitmap);
    for (int i = 0; i < kSysColorCount; ++i)
        AddStock(Brush{*SysColor(i), false}, kSysColorBase + i);
}

void* HandleTable::AddStock(GdiObject::Body body, int number)
{
    void* handle = Add(std::move(body));
    // Add takes and releases this same lock, so it has to be called before this point.
    std::scoped_lock lock(mutex_);
    std::size_t index = 0;
    Decode(handle, index);
    slots_[index].object->stock = true;
    // Undoes the count made by Add, since stock objects are not live ones.
    --live_;
    stock_[static_cast<std::size_t>(number)] = handle;
    return handle;
}

void* HandleTable::Add(GdiObject::Body body)
{
    auto object = std::make_shared<GdiObject>(std::move(body));
    std::scoped_lock lock(mutex_);
    std::size_t index = 0;
    // Freed slots are reused last in, first out, before the vector grows.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = slots_.size();
        slots_.emplace_back();
    }
    slots_[index].object = std::move(object);
    ++live_;
    return Encode(index);
}

void* HandleTable::Encode(std::size_t index) const
{
    // Generation in the upper half, slot number plus one above the four marker bits: index 2 in
    // generation 1 gives 0x10000003A.
    const std::uintptr_t value =
        (std::uintptr_t(slots_[index].generation) << 32) | (std::uintptr_t(index + 1) << 4) | kMarker;
    return reinterpret_cast<void*>(value);
}

bool HandleTable::Decode(const void* handle, std::size_t& index) const
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & 0xF) != kMarker)
        return false;
    // Reverses Encode: 0x3A gives slot 3, index 2. Slot 0 is refused because Encode never produces
    // it.
    const std::uintptr_t slot = (value & 0xFFFFFFFFu) >> 4;
    if (slot == 0 || slot > slots_.size())
        return false;
    index = slot - 1;
    // An emptied slot or a different generation means the handle is stale.
    return slots_[index].object && slots_[index].generation == (value >> 32);
}

std::shared_ptr<GdiObject> HandleTable::Find(const void* handle) const
{
    std::scoped_lock lock(mutex_);
    std::size_t index = 0;
    if (!Decode(handle, index))
        return nullptr;
    // The caller's shared pointer keeps the object alive after the lock is released, even if its
    // handle is removed meanwhile.
    return slots_[index].object;
}

void HandleTable::Unpin(const std::shared_ptr<GdiObject>& object)
{
    if (!object)
        return;
    std::scoped_lock lock(mutex_);
    --object->selections;
}

HandleTable::Removal HandleTable::RemoveDrawingObject(const void* handle)
{
    // Device contexts and icons are refused by this call.
    return RemoveIf(handle, [](const GdiObject& object) {
        return !std::holds_alternative<DeviceContext>(object.body) && !std::holds_alternative<Icon>(object.body);
    });
}

void* HandleTable::Stock(int number) const
{
    if (number < 0 || static_cast<std::size_t>(number) >= stock_.size())
        return nullptr;
    return stock_[static_cast<std::size_t>(number)];
}

std::size_t HandleTable::LiveCount() const
{
    std::scoped_lock lock(mutex_);
    return live_;
}

void HandleTable::Reset()
{
    // Declared before the lock, so it is destroyed after it: objects whose last reference is here
    // are destroyed with the table unlocked.
    std::vector<std::shared_ptr<GdiObject>> released;
    std::scoped_lock lock(mutex_);
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        Slot& slot = slots_[index];
        if (!slot.object || slot.object->stock)
            continue;
        released.push_back(std::move(slot.object));
        // Makes every handle already given out for this slot stale before the slot can be reused.
        ++slot.generation;
        free_.push_back(index);
    }
    live_ = 0;
    // Only stock objects are left, and the DCs that could have them selected are gone from the
    // table, so their counts start again at 0.
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        if (slots_[index].object)
            slots_[index].object->selections = 0;
    }
}

} // namespace ce::gdi
