#include "windows/window_manager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "base/text_convert.h"

namespace ce::windows {

namespace {

// A handle is (generation << 24) | (slot << 4) | 2: never null, never one of
// the special values such as HWND_BROADCAST, and stale once its slot is reused.
constexpr std::uintptr_t kTag = 0x2;
// Twenty bits of slot number fill bits 4 to 23 of a handle, between the tag and the generation.
constexpr std::uint32_t kMaxSlots = 1u << 20;

// Slot 1 in generation 1 gives 0x01000000 | 0x10 | 0x2, which is 0x01000012.
HWND MakeHandle(std::size_t slot, std::uint32_t generation)
{
    return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(generation & 0xFF) << 24) |
                                  (static_cast<std::uintptr_t>(slot) << 4) | kTag);
}

// Undoes MakeHandle: 0x01000012 gives slot 1 and generation 1. Values above 32 bits are refused,
// so the generation always fits in eight bits. Success speaks only for the form of the handle;
// callers still compare it with the table.
bool DecodeHandle(HWND handle, std::size_t& slot, std::uint32_t& generation)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & 0xF) != kTag || value > 0xFFFFFFFFu)
        return false;
    slot = (value >> 4) & (kMaxSlots - 1);
    generation = static_cast<std::uint32_t>(value >> 24);
    return true;
}

} // namespace

WindowManager& WindowManager::Instance()
{
    static WindowManager manager;
    return manager;
}

const std::shared_ptr<Window>* WindowManager::Look(HWND handle, std::shared_ptr<Window>& held) const
{
    std::size_t slot;
    std::uint32_t generation;
    if (!DecodeHandle(handle, slot, generation))
        return nullptr;
    recent::Refresh();
    {
        Held lock(mutex_);
        if (slot >= slots_.size() || (slots_[slot].generation & 0xFF) != generation || !slots_[slot].window)
            return nullptr;
        held = slots_[slot].window;
    }
    if (held->thread != std::this_thread::get_id())
        return &held;
    const std::shared_ptr<Window>* kept = recent::Keep(handle, held);
    return kept != nullptr ? kept : &held;
}

std::shared_ptr<Window> WindowManager::Find(HWND handle) const
{
    return FindWindowObject(handle);
}

HWND WindowManager::Add(std::shared_ptr<Window> window)
{
    Held lock(mutex_);
    std::size_t slot = 1;
    while (slot < slots_.size() && slots_[slot].window)
        ++slot;
    if (slot >= kMaxSlots)
        return nullptr;
    if (slot >= slots_.size())
        slots_.resize(slot + 1);
    Slot& entry = slots_[slot];
    entry.generation = (entry.generation + 1) & 0xFF;
    if (entry.generation == 0)
        entry.generation = 1;
    HWND handle = MakeHandle(slot, entry.generation);
    window->handle = handle;
    entry.topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
    entry.noActivate = (window->exStyle & WS_EX_NOACTIVATE) != 0;
    const bool topLevel = !(window->style & WS_CHILD);
    entry.window = std::move(window);
    if (topLevel)
        RaiseLocked(lock, handle, entry.topmost);
    return handle;
}

void WindowManager::Remove(HWND handle)
{
    std::size_t slot;
    std::uint32_t generation;
    if (!DecodeHandle(handle, slot, generation))
        return;
    // Let go of this thread's recent windows at once; other threads' go
    // stale through the count.
    recent::Forget();
    Held lock(mutex_);
    if (slot < slots_.size() && (slots_[slot].generation & 0xFF) == generation)
        slots_[slot].window.reset();
    recent::NoteRemoval();
    std::erase(topLevel_, handle);
    if (foreground_.load(std::memory_order_relaxed) != handle)
        return;
    // The front falls to the highest window that can be active: the
    // topmost band above it holds the shell's bars and pop-ups.
    auto next = std::find_if(topLevel_.begin(), topLevel_.end(), [this, &lock](HWND other) {
        const Slot* found = SlotLocked(lock, other);
        return found != nullptr && !found->noActivate;
    });
    HWND front = nullptr;
    if (next != topLevel_.end())
        front = *next;
    else if (!topLevel_.empty())
        front = topLevel_.front();
    foreground_.store(front, std::memory_order_release);
}

std::vector<HWND> WindowManager::TopLevelHandles() const
{
    Held lock(mutex_);
    return topLevel_;
}

std::vector<std::shared_ptr<Window>> WindowManager::TopLevelWindows() const
{
    std::vector<std::shared_ptr<Window>> windows;
    for (HWND handle : TopLevelHandles())
        if (auto window = Find(handle))
            windows.push_back(std::move(window));
    return windows;
}

const WindowManager::Slot* WindowManager::SlotLocked(const Held&, HWND handle) const
{
    std::size_t slot;
    std::uint32_t generation;
    if (!DecodeHandle(handle, slot, generation) || slot >= slots_.size() ||
        (slots_[slot].generation & 0xFF) != generation || !slots_[slot].window)
        return nullptr;
    return &slots_[slot];
}

bool WindowManager::TopmostLocked(const Held& lock, HWND handle) const
{
    const Slot* found = SlotLocked(lock, handle);
    return found != nullptr && found->topmost;
}

void WindowManager::RaiseLocked(const Held& lock, HWND handle, bool topmost)
{
    std::erase(topLevel_, handle);
    auto top = topmost ? topLevel_.begin()
                       : std::find_if(topLevel_.begin(), topLevel_.end(),
                                      [this, &lock](HWND other) { return !TopmostLocked(lock, other); });
    topLevel_.insert(top, handle);
}

HWND WindowManager::BringToFront(HWND handle)
{
    Held lock(mutex_);
    if (std::find(topLevel_.begin(), topLevel_.end(), handle) != topLevel_.end())
        RaiseLocked(lock, handle, TopmostLocked(lock, handle));
    return foreground_.exchange(handle, std::memory_order_acq_rel);
}

ATOM WindowManager::RegisterClass(const WNDCLASS& info)
{
    if (info.lpszClassName == nullptr || info.lpfnWndProc == nullptr || IS_INTRESOURCE(info.lpszClassName))
        return 0;
    std::u16string name(info.lpszClassName);
    if (name.empty() || name.size() > 255)
        return 0;
    std::u16string key = FoldCase(name);
    Held lock(mutex_);
    if (classes_.contains(key))
        return 0;
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = name;
    windowClass->info = info;
    windowClass->info.lpszClassName = nullptr; // the stored name outlives the caller's
    windowClass->atom = nextAtom_++;
    classes_.emplace(std::move(key), std::move(windowClass));
    return static_cast<ATOM>(nextAtom_ - 1);
}

bool WindowManager::UnregisterClass(std::u16string_view name)
{
    Held lock(mutex_);
    return classes_.erase(FoldCase(name)) > 0;
}

bool WindowManager::UnregisterClassesIf(
    const std::function<bool(const WindowClass&)>& owned,
    const std::function<bool(const Window&, const std::vector<const WindowClass*>&)>& inUse)
{
    Held lock(mutex_);
    std::vector<const WindowClass*> going;
    for (const auto& [key, windowClass] : classes_)
        if (owned(*windowClass))
            going.push_back(windowClass.get());
    for (const Slot& slot : slots_)
        if (slot.window && inUse(*slot.window, going))
            return false;
    std::erase_if(classes_, [&](const auto& entry) {
        return std::find(going.begin(), going.end(), entry.second.get()) != going.end();
    });
    return true;
}

std::shared_ptr<const WindowClass> WindowManager::FindClass(std::u16string_view name) const
{
    Held lock(mutex_);
    auto it = classes_.find(FoldCase(name));
    return it == classes_.end() ? nullptr : it->second;
}

void WindowManager::Reset()
{
    recent::Forget();
    Held lock(mutex_);
    recent::NoteRemoval();
    slots_.clear();
    topLevel_.clear();
    classes_.clear();
    foreground_.store(nullptr, std::memory_order_release);
}

void WindowManager::AddTopLevelObserver(std::function<void()> observer)
{
    Held lock(mutex_);
    observers_.push_back(std::move(observer));
}

void WindowManager::NotifyTopLevelChanged()
{
    std::vector<std::function<void()>> observers;
    {
        Held lock(mutex_);
        observers = observers_;
    }
    for (const auto& observer : observers)
        observer();
}

WindowManager::ExtraRead ReadWindowExtraThroughManager(HWND handle, int index, LONG_PTR& value)
{
    std::shared_ptr<Window> held;
    const std::shared_ptr<Window>* window = WindowManager::Instance().Look(handle, held);
    return window != nullptr ? detail::ReadExtra(**window, index, value) : WindowManager::ExtraRead::NoWindow;
}

std::shared_ptr<Window> FindWindowObject(HWND handle)
{
    std::shared_ptr<Window> held;
    const std::shared_ptr<Window>* window = LookWindow(handle, held);
    return window != nullptr ? *window : nullptr;
}

} // namespace ce::windows
