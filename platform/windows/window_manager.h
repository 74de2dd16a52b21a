#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "windows/recent_windows.h"
#include "windows/window.h"

namespace ce::windows {

// The process's windows and classes. Handles carry a generation, so a handle
// of a destroyed window is refused rather than reaching a new window.
class WindowManager {
public:
    static WindowManager& Instance();

    std::shared_ptr<Window> Find(HWND handle) const;
    // The window copied into `held` under the lock, and stored among the
    // calling thread's recent look-ups when it is the thread's own; null when
    // there is none. LookWindow looks among the recent ones first.
    const std::shared_ptr<Window>* Look(HWND handle, std::shared_ptr<Window>& held) const;
    // What reading a slot of a window's extra bytes found (ReadWindowExtra).
    enum class ExtraRead { Read, NoWindow, NoSlot };
    HWND Add(std::shared_ptr<Window> window);
    void Remove(HWND handle);
    std::vector<std::shared_ptr<Window>> TopLevelWindows() const; // topmost first
    std::vector<HWND> TopLevelHandles() const;                    // topmost first

    ATOM RegisterClass(const WNDCLASS& info);
    bool UnregisterClass(std::u16string_view name);
    std::shared_ptr<const WindowClass> FindClass(std::u16string_view name) const;
    // Unregisters every class that owned claims, unless a live window still
    // uses one or runs a procedure that inUse claims; false then, and no
    // class goes.
    bool UnregisterClassesIf(const std::function<bool(const WindowClass&)>& owned,
                             const std::function<bool(const Window&, const std::vector<const WindowClass*>&)>& inUse);

    // The foreground window. Every write holds the lock, so a raise and the
    // new front change together and a window going away hands the front on
    // from what is really in front; reads take no lock (GetForegroundWindow
    // is asked on every tap and report), hence the atomic.
    HWND Foreground() const { return foreground_.load(std::memory_order_acquire); }
    // Raises a top-level window to the top of its band (WS_EX_TOPMOST windows,
    // pop-up menus and the navigation bar, stay above all others whatever is
    // raised) and makes it the foreground; the previous foreground.
    HWND BringToFront(HWND handle);
    // Counts SetForegroundWindow calls on this process's windows, from here
    // or from another process, including those for the window already in
    // front: a display raises the program's native window on each.
    std::atomic<std::uint64_t> foregroundRequests{0};

    // Observers hear when the top-level windows change in a way the shell
    // shows: the foreground moves, a caption changes, one shows or goes away.
    // They are called on the thread that made the change.
    void AddTopLevelObserver(std::function<void()> observer);
    void NotifyTopLevelChanged();

    // Forgets every window and class; for tests.
    void Reset();

private:
    WindowManager() = default;

    // Everything below is guarded by mutex_: the helpers that reach it take
    // the held lock as their proof.
    mutable std::mutex mutex_;
    using Held = std::lock_guard<std::mutex>;
    struct Slot {
        std::shared_ptr<Window> window;
        std::uint32_t generation = 0;
        bool topmost = false;    // WS_EX_TOPMOST at creation, read under the lock
        bool noActivate = false; // WS_EX_NOACTIVATE at creation
    };
    const Slot* SlotLocked(const Held&, HWND handle) const;
    bool TopmostLocked(const Held&, HWND handle) const;
    // Puts a top-level window at the top of its band.
    void RaiseLocked(const Held&, HWND handle, bool topmost);
    std::vector<Slot> slots_;
    std::vector<HWND> topLevel_; // topmost first; WS_EX_TOPMOST windows before all others
    std::unordered_map<std::u16string, std::shared_ptr<const WindowClass>> classes_; // by folded name
    ATOM nextAtom_ = 0xC000;
    std::vector<std::function<void()>> observers_;
    std::atomic<HWND> foreground_{nullptr}; // written under mutex_
};

std::shared_ptr<Window> FindWindowObject(HWND handle);

// The window: a thread's own recent windows are found without the manager
// (the message path looks several times a message), the rest by its Look.
inline const std::shared_ptr<Window>* LookWindow(HWND handle, std::shared_ptr<Window>& held)
{
    if (const std::shared_ptr<Window>* mine = recent::Find(handle))
        return mine;
    return WindowManager::Instance().Look(handle, held);
}

// Calls read(const Window&) without keeping the window: a quick look that
// calls nothing back into the windows. A thread's own windows are read
// without the lock or a count. False when there is no such window.
template <typename Read>
bool PeekWindow(HWND handle, Read&& read)
{
    // The recent ones first, with no hold to set up and let go.
    if (const std::shared_ptr<Window>* mine = recent::Find(handle)) {
        read(std::as_const(**mine));
        return true;
    }
    std::shared_ptr<Window> held;
    const std::shared_ptr<Window>* window = WindowManager::Instance().Look(handle, held);
    if (window == nullptr)
        return false;
    read(std::as_const(**window));
    return true;
}

namespace detail {

inline WindowManager::ExtraRead ReadExtra(Window& window, int index, LONG_PTR& value)
{
    LONG_PTR* slot = ExtraSlot(window, index);
    if (slot == nullptr)
        return WindowManager::ExtraRead::NoSlot;
    value = std::atomic_ref(*slot).load(std::memory_order_relaxed);
    return WindowManager::ExtraRead::Read;
}

} // namespace detail

// A slot of the window's extra bytes, read in place: a control finds its
// object this way on every message. Writers store with std::atomic_ref.
// The thread's own recent windows are read inline; the rest, out of line,
// through the manager.
WindowManager::ExtraRead ReadWindowExtraThroughManager(HWND handle, int index, LONG_PTR& value);

inline WindowManager::ExtraRead ReadWindowExtra(HWND handle, int index, LONG_PTR& value)
{
    if (const std::shared_ptr<Window>* mine = recent::Find(handle))
        return detail::ReadExtra(**mine, index, value);
    return ReadWindowExtraThroughManager(handle, index, value);
}

} // namespace ce::windows
