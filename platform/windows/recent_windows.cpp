#include "windows/recent_windows.h"

#include <array>

#include "windows/window.h"

namespace ce::windows::recent {

constinit thread_local Table table;
std::atomic<std::uint64_t> removals{0};

namespace {

// The holds the entries point at. They go at the thread's end: the entries
// first, so that nothing reads a hold that has gone.
struct Holds {
    std::array<std::shared_ptr<Window>, kWindows> windows;
    ~Holds();
};

constinit thread_local bool holdsGone = false;
thread_local Holds holds;

Holds::~Holds()
{
    table = Table{};
    holdsGone = true;
}

void Clear(std::uint64_t now)
{
    table = Table{};
    table.removals = now;
    holds.windows.fill(nullptr);
}

} // namespace

void Refresh()
{
    const std::uint64_t now = removals.load(std::memory_order_acquire);
    if (now != table.removals && !holdsGone)
        Clear(now);
}

const std::shared_ptr<Window>* Keep(HWND handle, std::shared_ptr<Window>& window)
{
    if (holdsGone)
        return nullptr;
    const std::size_t at = EntryOf(handle);
    holds.windows[at] = std::move(window);
    table.entries[at] = Entry{handle, &holds.windows[at]};
    return table.entries[at].window;
}

void Forget()
{
    if (!holdsGone)
        Clear(table.removals);
}

} // namespace ce::windows::recent
