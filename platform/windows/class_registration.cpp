/*
 * Adds window classes from a table to those WindowManager knows, and takes a library's classes out
 * again before it goes. The removal gives WindowManager two tests: one picks the classes to
 * remove, the other finds windows that still depend on the library's code.
 */
#include "windows/class_registration.h"

#include <algorithm>

#include "windows/window_manager.h"
#include "wingdi.h"

namespace ce::windows {

void RegisterSystemClasses(std::span<const SystemClass> classes)
{
    for (const SystemClass& entry : classes) {
        if (WindowManager::Instance().FindClass(entry.name))
            continue;
        WNDCLASS info{};
        info.style = entry.style;
        info.lpfnWndProc = entry.procedure;
        info.cbWndExtra = entry.extraBytes;
        // Index 0 is a valid colour, so only a negative value means no brush. DefWindowProc then
        // leaves such a window unerased.
        info.hbrBackground = entry.background >= 0 ? GetSysColorBrush(entry.background) : nullptr;
        info.lpszClassName = entry.name;
        RegisterClass(&info);
    }
}

bool UnregisterLibraryClasses(const std::function<bool(const void* address)>& inLibrary)
{
    // Generic, so that it takes both a WNDPROC and a DLGPROC; a null procedure belongs to no
    // library.
    auto claims = [&](auto procedure) {
        return procedure != nullptr && inLibrary(reinterpret_cast<const void*>(procedure));
    };
    return WindowManager::Instance().UnregisterClassesIf(
        [&](const WindowClass& windowClass) { return claims(windowClass.info.lpfnWndProc); },
        [&](const Window& window, const std::vector<const WindowClass*>& going) {
            if (window.destroyed)
                return false;
            if (std::find(going.begin(), going.end(), window.windowClass.get()) != going.end())
                return true;
            if (claims(window.procedure))
                return true;
            // A dialog's own procedure is kept in its DWL_DLGPROC slot.
            const bool dialog = window.windowClass && window.windowClass->name == kDialogClass;
            // The size test comes first because extra may hold fewer than two slots.
            return dialog && window.extra.size() > 1 && claims(reinterpret_cast<DLGPROC>(window.extra[1]));
        });
}

} // namespace ce::windows
