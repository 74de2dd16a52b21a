// The About box: at most one, brought forward when asked for again.
#include <aygshell.h>

#include "viewer.h"

// Keeps the About box to one instance by finding its window through the title, with no handle
// stored. The lookup works only while this text equals the dialog's caption exactly.
static const WCHAR aboutTitle[] = TEXT("About Tallyport");

BOOL ActivateOpenAbout(void)
{
    HWND about = FindWindow(NULL, aboutTitle);

    if (about == NULL)
        return FALSE;
    ShowWindow(about, SW_SHOW);
    SetForegroundWindow(about);
    return TRUE;
}

// Returns FALSE if an open box was brought forward. Otherwise TRUE comes back once the modal
// dialog has closed.
BOOL OpenAboutBox(void)
{
    HRSRC found;
    HGLOBAL loaded;

    if (ActivateOpenAbout())
        return FALSE;
    found = FindResource(viewerInstance, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG);
    loaded = found != NULL ? LoadResource(viewerInstance, found) : NULL;
    // With no owner window, the modal box disables no other window, so a second request can still
    // arrive while it is open.
    if (loaded != NULL)
        DialogBoxIndirectParam(viewerInstance, (LPCDLGTEMPLATE)LockResource(loaded), NULL, AboutDialogProc, 0);
    return TRUE;
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SHINITDLGINFO dialogInfo;

    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        dialogInfo.dwMask = SHIDIM_FLAGS;
        dialogInfo.hDlg = dialog;
        dialogInfo.dwFlags = SHIDIF_SIPDOWN;
        SHInitDialog(&dialogInfo);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

void CloseAboutBox(void)
{
    HWND about = FindWindow(NULL, aboutTitle);

    // EndDialog only marks the box for closing; the modal loop inside OpenAboutBox then ends and
    // destroys it.
    if (about != NULL)
        EndDialog(about, IDOK);
}
