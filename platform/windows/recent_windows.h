// The windows of its own that a thread looked up last, so that the messages a
// thread sends its own windows (the message path looks several times a
// message) find them without the manager's lock or a reference count. They
// stand only while no window has gone, in any thread, since they were kept.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "winuser.h"

namespace ce::windows {

struct Window;

namespace recent {

inline constexpr std::size_t kWindows = 16;

struct Entry {
    HWND handle = nullptr;
    const std::shared_ptr<Window>* window = nullptr; // the thread's own hold
};

struct Table {
    std::uint64_t removals = 0; // the count of windows gone when the entries were kept
    Entry entries[kWindows];
};

// Plain data with no constructor, so that reading it costs no set-up check;
// the holds the entries point at live beside it in recent_windows.cpp.
extern constinit thread_local Table table;
// Windows gone in any thread. Only ever grows, so a test's reset leaves
// nothing to undo.
extern std::atomic<std::uint64_t> removals;

inline std::size_t EntryOf(HWND handle)
{
    return (reinterpret_cast<std::uintptr_t>(handle) >> 4) % kWindows;
}

// The calling thread's recent look-up of the handle; null when it is not
// there or may be stale.
inline const std::shared_ptr<Window>* Find(HWND handle)
{
    const Table& mine = table;
    if (mine.removals != removals.load(std::memory_order_acquire))
        return nullptr;
    const Entry& entry = mine.entries[EntryOf(handle)];
    return entry.handle == handle ? entry.window : nullptr;
}

// Forgets the thread's entries if a window went since they were kept. Called
// before a look-up under the manager's lock, so that a window that goes after
// it makes what that look-up keeps stale.
void Refresh();
// Keeps the window as the handle's look-up, moving the hold out of `window`;
// where it is kept, or null (and `window` untouched) once the thread is
// ending.
const std::shared_ptr<Window>* Keep(HWND handle, std::shared_ptr<Window>& window);
// Forgets the thread's entries and lets their windows go.
void Forget();
// A window went: every thread's entries go stale.
inline void NoteRemoval()
{
    removals.fetch_add(1, std::memory_order_release);
}

} // namespace recent
} // namespace ce::windows
