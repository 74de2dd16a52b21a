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
constexpr std::uint32_t kMaxSlots = 1u << 20;

HWND MakeHandle(std::size_t slot, std::uint32_t generation)
{
    return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(generation & 0xFF) << 24) |
                                  (static_cast<std::uintptr_t>(slot) << 4) | kTag);
}

bool DecodeHandle(HWND handle, std::size_t& slot, std::uint32_t& generation)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & 0xF) != kTag || value > 0xFFFFFFFFu)
        return false;
    slot = (value >> 4) & (kMaxSlots - 1);
    generation = static_cast<std::uint32_t>(value >> 24);
    return true;
}

// The windows of its own that a thread looked up last, by slot, so that the
// messages a thread sends its own windows do not take the manager's lock.
// They stand only while no window has gone since they were stored.
struct RecentWindow {
    HWND handle = nullptr;
    std::shared_ptr<Window> window;
};
constexpr std::size_t kRecentWindows = 16;
struct RecentWindows {
    std::uint64_t removals = 0;
    std::array<RecentWindow, kRecentWindows> windows;
};
// One thread-local object, so that a look-up reaches it in one step.
thread_local RecentWindows recent;
// Counts windows gone, in any thread; a thread's recent look-ups stand while
// it holds. Only ever grows, so a test's reset leaves nothing to undo.
std::atomic<std::uint64_t> removals{0};

// The calling thread's recent look-up of the handle, found without the
// manager; null when it is not there.
const std::shared_ptr<Window>* Recent(HWND handle, std::size_t slot)
{
    RecentWindows& mine = recent;
    const std::uint64_t now = removals.load(std::memory_order_acquire);
    if (now != mine.removals) {
        mine.windows.fill({});
        mine.removals = now;
        return nullptr;
    }
    RecentWindow& entry = mine.windows[slot % kRecentWindows];
    return entry.handle == handle ? &entry.window : nullptr;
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
    {
        std::lock_guard lock(mutex_);
        if (slot >= slots_.size() || (slots_[slot].generation & 0xFF) != generation || !slots_[slot].window)
            return nullptr;
        held = slots_[slot].window;
    }
    if (held->thread != std::this_thread::get_id())
        return &held;
    RecentWindow& entry = recent.windows[slot % kRecentWindows];
    entry = RecentWindow{handle, std::move(held)};
    return &entry.window;
}

std::shared_ptr<Window> WindowManager::Find(HWND handle) const
{
    return FindWindowObject(handle);
}

HWND WindowManager::Add(std::shared_ptr<Window> window)
{
    std::lock_guard lock(mutex_);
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
    if (!(window->style & WS_CHILD))
        topLevel_.insert(topLevel_.begin(), handle);
    entry.window = std::move(window);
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
    recent.windows.fill({});
    std::lock_guard lock(mutex_);
    if (slot < slots_.size() && (slots_[slot].generation & 0xFF) == generation)
        slots_[slot].window.reset();
    removals.fetch_add(1, std::memory_order_release);
    std::erase(topLevel_, handle);
    if (foreground == handle)
        foreground = topLevel_.empty() ? nullptr : topLevel_.front();
}

std::vector<std::shared_ptr<Window>> WindowManager::TopLevelWindows() const
{
    std::vector<HWND> handles;
    {
        std::lock_guard lock(mutex_);
        handles = topLevel_;
    }
    std::vector<std::shared_ptr<Window>> windows;
    for (HWND handle : handles)
        if (auto window = Find(handle))
            windows.push_back(std::move(window));
    return windows;
}

void WindowManager::BringToTop(HWND handle)
{
    std::lock_guard lock(mutex_);
    auto it = std::find(topLevel_.begin(), topLevel_.end(), handle);
    if (it == topLevel_.end())
        return;
    topLevel_.erase(it);
    topLevel_.insert(topLevel_.begin(), handle);
}

ATOM WindowManager::RegisterClass(const WNDCLASS& info)
{
    if (info.lpszClassName == nullptr || info.lpfnWndProc == nullptr || IS_INTRESOURCE(info.lpszClassName))
        return 0;
    std::u16string name(info.lpszClassName);
    if (name.empty() || name.size() > 255)
        return 0;
    std::u16string key = FoldCase(name);
    std::lock_guard lock(mutex_);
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
    std::lock_guard lock(mutex_);
    return classes_.erase(FoldCase(name)) > 0;
}

bool WindowManager::UnregisterClassesIf(
    const std::function<bool(const WindowClass&)>& owned,
    const std::function<bool(const Window&, const std::vector<const WindowClass*>&)>& inUse)
{
    std::lock_guard lock(mutex_);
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
    std::lock_guard lock(mutex_);
    auto it = classes_.find(FoldCase(name));
    return it == classes_.end() ? nullptr : it->second;
}

void WindowManager::Reset()
{
    recent.windows.fill({});
    std::lock_guard lock(mutex_);
    removals.fetch_add(1, std::memory_order_release);
    slots_.clear();
    topLevel_.clear();
    classes_.clear();
    foreground = nullptr;
}

void WindowManager::AddTopLevelObserver(std::function<void()> observer)
{
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

void WindowManager::NotifyTopLevelChanged()
{
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        observers = observers_;
    }
    for (const auto& observer : observers)
        observer();
}

const std::shared_ptr<Window>* LookWindow(HWND handle, std::shared_ptr<Window>& held)
{
    std::size_t slot;
    std::uint32_t generation;
    if (!DecodeHandle(handle, slot, generation))
        return nullptr;
    if (const std::shared_ptr<Window>* mine = Recent(handle, slot))
        return mine;
    return WindowManager::Instance().Look(handle, held);
}

std::shared_ptr<Window> FindWindowObject(HWND handle)
{
    std::shared_ptr<Window> held;
    const std::shared_ptr<Window>* window = LookWindow(handle, held);
    return window != nullptr ? *window : nullptr;
}

WindowManager::ExtraRead ReadWindowExtra(HWND handle, int index, LONG_PTR& value)
{
    std::shared_ptr<Window> held;
    const std::shared_ptr<Window>* window = LookWindow(handle, held);
    if (window == nullptr)
        return WindowManager::ExtraRead::NoWindow;
    LONG_PTR* slot = ExtraSlot(**window, index);
    if (slot == nullptr)
        return WindowManager::ExtraRead::NoSlot;
    value = std::atomic_ref(*slot).load(std::memory_order_relaxed);
    return WindowManager::ExtraRead::Read;
}

} // namespace ce::windows
