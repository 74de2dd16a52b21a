#include "windows/program_close.h"

#include "windows/window_manager.h"

namespace ce::windows {

bool CloseProgram()
{
    // The main window is the bottom-most one: dialogs and boxes the program
    // opens later stand above it, owned or not.
    auto windows = WindowManager::Instance().TopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& top = *it;
        if (top->destroyed || top->owner != nullptr || (top->exStyle & WS_EX_NOACTIVATE) ||
            !IsWindowVisible(top->handle))
            continue;
        ShowWindow(top->handle, SW_MINIMIZE);
        return true;
    }
    return false;
}

} // namespace ce::windows
