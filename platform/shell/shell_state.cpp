#include "shell/shell_state.h"

#include "menus/popup_window.h"
#include "wctext.h"
#include "windows/window_queries.h"
#include "windows/window_properties.h"
#include "winuser.h"

namespace ce::shell {

namespace {

// The key of SHInitDialog's flags among a window's properties.
const char initFlagsKey = 0;

} // namespace

void RememberInitFlags(HWND window, DWORD flags)
{
    // The key is the address of initFlagsKey, so its value plays no part.
    windows::SetWindowProperty(window, &initFlagsKey, static_cast<LONG_PTR>(flags));
}

std::optional<DWORD> InitFlagsOf(HWND window)
{
    auto flags = windows::WindowProperty(window, &initFlagsKey);
    return flags ? std::optional<DWORD>(static_cast<DWORD>(*flags)) : std::nullopt;
}

HWND MenuBarOf(HWND window)
{
    if (window == nullptr)
        return nullptr;
    for (HWND top : windows::TopLevelWindowHandles())
        if (!windows::IsDestroyed(top) && windows::Owner(top) == window && windows::ClassName(top) == kMenuBarClass)
            return top;
    return nullptr;
}

bool IsShellWindow(HWND window)
{
    WCHAR name[32] = {};
    // A handle that yields no class name, such as a destroyed window's, counts as not the shell's.
    if (GetClassName(window, name, 32) == 0)
        return false;
    return _wcsicmp(name, kNavigationBarClass) == 0 || _wcsicmp(name, kMenuBarClass) == 0 ||
           _wcsicmp(name, menus::kPopupClass) == 0;
}

} // namespace ce::shell
