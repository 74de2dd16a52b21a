// The options dialog, which the Today screen's settings page opens from
// dialog 500 with this procedure.
#include <aygshell.h>

#include "settings.h"
#include "todayitem.h"

static BOOL InitOptionsDialog(HWND dialog)
{
    SHINITDLGINFO dialogInfo;

    dialogInfo.dwMask = SHIDIM_FLAGS;
    dialogInfo.hDlg = dialog;
    dialogInfo.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
    SHInitDialog(&dialogInfo);
    LoadTodayItemSettings(dialog);
    return TRUE;
}

// Confirming is the only way out, and it always saves.
static BOOL ConfirmOptions(HWND dialog)
{
    SaveSettings(dialog);
    EndDialog(dialog, IDOK);
    return TRUE;
}

extern "C" INT_PTR CALLBACK TodayItemOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        return InitOptionsDialog(dialog);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            return ConfirmOptions(dialog);
        return FALSE;
    }
    return FALSE;
}
