#include "shell/shell_state.h"

#include <mutex>
#include <unordered_map>

#include "menus/popup_window.h"
#include "wctext.h"
#include "winuser.h"

namespace ce::shell {

namespace {

struct Entry {
    std::optional<DWORD> initFlags;
    HWND menuBar = nullptr;
};

std::mutex mutex;
std::unordered_map<HWND, Entry> entries;

// The entry of a live window; the caller holds the lock.
Entry* Live(HWND window)
{
    auto it = entries.find(window);
    if (it == entries.end())
        return nullptr;
    if (!IsWindow(window)) {
        entries.erase(it);
        return nullptr;
    }
    return &it->second;
}

} // namespace

void RememberInitFlags(HWND window, DWORD flags)
{
    std::lock_guard lock(mutex);
    std::erase_if(entries, [](const auto& entry) { return !IsWindow(entry.first); });
    entries[window].initFlags = flags;
}

std::optional<DWORD> InitFlagsOf(HWND window)
{
    std::lock_guard lock(mutex);
    Entry* entry = Live(window);
    return entry ? entry->initFlags : std::nullopt;
}

void RememberMenuBar(HWND window, HWND menuBar)
{
    std::lock_guard lock(mutex);
    std::erase_if(entries, [](const auto& entry) { return !IsWindow(entry.first); });
    entries[window].menuBar = menuBar;
}

HWND MenuBarOf(HWND window)
{
    std::lock_guard lock(mutex);
    Entry* entry = Live(window);
    return entry && IsWindow(entry->menuBar) ? entry->menuBar : nullptr;
}

bool IsShellWindow(HWND window)
{
    WCHAR name[32] = {};
    if (GetClassName(window, name, 32) == 0)
        return false;
    return _wcsicmp(name, kNavigationBarClass) == 0 || _wcsicmp(name, kMenuBarClass) == 0 ||
           _wcsicmp(name, menus::kPopupClass) == 0;
}

} // namespace ce::shell
