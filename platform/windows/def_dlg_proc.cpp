// DefDlgProc: the dialog procedure's answers passed on, and what a dialog
// does by default with the messages the procedure leaves.
#include "windows/call_in.h"
#include "windows/class_registration.h"
#include "windows/dialog_state.h"
#include "windows/window_manager.h"
#include "wingdi.h"

using ce::windows::DialogLong;
using ce::windows::FindWindowObject;

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto object = FindWindowObject(dialog);
    if (!object)
        return 0;
    auto procedure = reinterpret_cast<DLGPROC>(DialogLong(*object, DWL_DLGPROC));
    DialogLong(*object, DWL_MSGRESULT) = 0;
    INT_PTR handled = FALSE;
    if (procedure != nullptr) {
        ce::windows::ObservedCall call(ce::windows::CodeOf(procedure), dialog, message);
        handled = procedure(dialog, message, wParam, lParam);
    }
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // These pass the procedure's own answer through (a brush).
        if (handled)
            return handled;
        break;
    case WM_INITDIALOG:
        // TRUE asks the dialog manager to give the focus; FALSE keeps it.
        return handled;
    default:
        if (handled)
            return DialogLong(*object, DWL_MSGRESULT);
    }
    switch (message) {
    case WM_CLOSE:
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_ACTIVATE:
        // The control that had the focus gets it back when the dialog comes
        // to the front again.
        if (object->dialog) {
            HWND focus = GetFocus();
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (focus != nullptr && IsChild(dialog, focus))
                    object->dialog->savedFocus = focus;
            } else if (object->dialog->savedFocus != nullptr && IsChild(dialog, object->dialog->savedFocus) &&
                       !object->dialog->ended) {
                SetFocus(object->dialog->savedFocus);
            }
        }
        return 0;
    case WM_DESTROY:
        if (object->dialog && object->dialog->font) {
            DeleteObject(object->dialog->font);
            object->dialog->font = nullptr;
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(object->dialog ? object->dialog->font : nullptr);
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

LRESULT CALLBACK ce::windows::DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProc(window, message, wParam, lParam);
}
