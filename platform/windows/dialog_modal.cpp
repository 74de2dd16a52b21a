// Modal dialogs: the loop that runs until EndDialog, with the owner
// disabled meanwhile.
#include <thread>

#include "windows/dialog_creation.h"
#include "windows/dialog_manager.h"
#include "windows/dialog_state.h"
#include "windows/window_manager.h"

namespace ce::windows {

int EndModalDialogs(INT_PTR result, HWND except)
{
    int ended = 0;
    auto thread = std::this_thread::get_id();
    for (const auto& top : WindowManager::Instance().TopLevelWindows()) {
        if (top->handle == except || top->destroyed || top->thread != thread || !top->dialog || !top->dialog->modal ||
            top->dialog->ended)
            continue;
        EndDialog(top->handle, result);
        ++ended;
    }
    return ended;
}

} // namespace ce::windows

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam)
{
    HWND dialog = ce::windows::CreateFromTemplate(instance, dialogTemplate, owner, procedure, initParam, true);
    if (dialog == nullptr)
        return -1;
    auto state = ce::windows::StateOf(dialog);
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    MSG message;
    while (!state->ended && IsWindow(dialog)) {
        BOOL got = GetMessage(&message, nullptr, 0, 0);
        if (got == 0) {
            // A quit request ends the dialog and is passed on to the loop outside.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessage(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
    }
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    INT_PTR result = state->ended ? state->result : 0;
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM initParam)
{
    LPCDLGTEMPLATE found = ce::windows::LoadTemplate(instance, templateName);
    return found ? DialogBoxIndirectParam(instance, found, owner, procedure, initParam) : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto state = ce::windows::StateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}
