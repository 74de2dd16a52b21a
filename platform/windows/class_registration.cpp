#include "windows/class_registration.h"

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
        info.hbrBackground = entry.background >= 0 ? GetSysColorBrush(entry.background) : nullptr;
        info.lpszClassName = entry.name;
        RegisterClass(&info);
    }
}

} // namespace ce::windows
