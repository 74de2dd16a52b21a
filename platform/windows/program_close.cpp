#include "windows/program_close.h"

#include "windows/window_manager.h"

namespace ce::windows {

HWND ProgramMainWindow()
{
    // The main window is the bottom-most one: dialogs and boxes the program
    // opens later stand above it, owned or not.
    auto windows = WindowManager::Instance().TopLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& top = *it;
        if (top->destroyed || top->owner != nullptr || (top->exStyle & WS_EX_NOACTIVATE) ||
            !IsWindowVisible(top->handle))
            continue;
        return top->handle;
    }
    return nullptr;
}

bool CloseProgram()
{
    HWND main = ProgramMainWindow();
    if (main == nullptr)
        return false;
    ShowWindow(main, SW_MINIMIZE);
    return true;
}

} // namespace ce::windows
