#include "windows/program_close.h"

#include "windows/dialog_manager.h"
#include "windows/window_manager.h"

namespace ce::windows {

// The main window is the first one the program made of those still shown:
// dialogs and boxes it opens later may come in front of it, owned or not.
HWND ProgramMainWindow()
{
    std::shared_ptr<Window> main;
    for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
        if (top->destroyed || top->owner != nullptr || (top->exStyle & WS_EX_NOACTIVATE) ||
            top->thread != std::this_thread::get_id() || !IsWindowVisible(top->handle))
            continue;
        if (!main || top->creation < main->creation)
            main = top;
    }
    return main ? main->handle : nullptr;
}

bool CloseProgram()
{
    HWND main = ProgramMainWindow();
    if (main == nullptr)
        return false;
    // A menu being tracked closes as a tap outside it would, and dialogs
    // running their own loops end as Cancel ends them: nothing the program
    // opened stays behind, hidden and open.
    bool unwinding = false;
    if (HWND captured = GetCapture()) {
        SendMessage(captured, WM_CANCELMODE, 0, 0);
        unwinding = true;
    }
    if (EndModalDialogs(IDCANCEL, main) > 0)
        unwinding = true;
    ShowWindow(main, SW_MINIMIZE);
    // Each loop looks at its state once it gets a message; the innermost,
    // which is running this, needs one to get there.
    if (unwinding)
        PostMessage(nullptr, WM_NULL, 0, 0);
    return true;
}

} // namespace ce::windows
