// The viewer's entry, its main dialog and the refresh timer.
#include <aygshell.h>
#include <winsock.h>

#include "netquery.h"
#include "settings.h"
#include "viewer.h"

HINSTANCE viewerInstance;
HWND mainDialog;

// ActivateRunningViewer searches for this exact text, so a second launch finds the first only
// while the dialog's caption equals it.
static const WCHAR viewerTitle[] = TEXT("Quorvik Tallyport");

// The tab texts carry spaces: they set the tabs' widths.
static const LPCWSTR pageTabTexts[] = {
    TEXT("    TCP/IP    "),
    TEXT("      UDP       "),
    TEXT("      ICMP      "),
};

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand)
{
    WSADATA socketData;
    HRSRC found;
    HGLOBAL loaded;

    (void)previousInstance;
    (void)commandLine;
    (void)showCommand;
    // Runs before WSAStartup, so a second launch leaves with no Winsock use to release.
    if (ActivateRunningViewer())
        return 0;
    viewerInstance = instance;
    InitCommonControls();
    if (WSAStartup(MAKEWORD(1, 1), &socketData) != 0 || socketData.wVersion != MAKEWORD(1, 1))
        return 0;
    found = FindResource(viewerInstance, MAKEINTRESOURCE(IDD_MAIN), RT_DIALOG);
    loaded = found != NULL ? LoadResource(viewerInstance, found) : NULL;
    // The dialog is modal: this call runs its message loop and returns only once ExitViewer calls
    // EndDialog. A missing template skips it and the program ends without a window.
    if (loaded != NULL)
        DialogBoxIndirectParam(viewerInstance, (LPCDLGTEMPLATE)LockResource(loaded), NULL, MainDialogProc, 0);
    return 0;
}

BOOL ActivateRunningViewer(void)
{
    // The NULL class name matches windows of any class, so the title alone decides.
    HWND running = FindWindow(NULL, viewerTitle);

    if (running == NULL)
        return FALSE;
    ShowWindow(running, SW_SHOW);
    SetForegroundWindow(running);
    PostQuitMessage(0);
    return TRUE;
}

BOOL CreateViewerMenuBar(HWND dialog)
{
    SHMENUBARINFO menuBar;

    memset(&menuBar, 0, sizeof(menuBar));
    menuBar.cbSize = 36; // the record's size on the device
    menuBar.hwndParent = dialog;
    menuBar.dwFlags = 0;
    menuBar.nToolBarId = IDR_MENUBAR;
    menuBar.hInstRes = viewerInstance;
    menuBar.nBmpId = 0;
    menuBar.cBmpImages = 0;
    return SHCreateMenuBar(&menuBar);
}

void CreatePageTabs(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, IDC_PAGE_TABS);
    WCHAR text[32];
    TCITEM tab;
    int index;

    // The index becomes the tab's position, and RefreshSelectedPage switches on that position.
    // Reordering the texts means reordering its cases too.
    for (index = 0; index < 3; index++) {
        // TCITEM takes a non-const text pointer, hence the writable copy. The longest text has 16
        // characters plus its terminator, well within 32.
        wcscpy(text, pageTabTexts[index]);
        memset(&tab, 0, sizeof(tab));
        tab.mask = TCIF_TEXT;
        tab.pszText = text;
        tab.iImage = -1;
        SendMessage(tabs, TCM_INSERTITEM, index, (LPARAM)&tab);
    }
}

static BOOL InitMainDialog(HWND dialog)
{
    SHINITDLGINFO dialogInfo;

    mainDialog = dialog;
    dialogInfo.dwMask = SHIDIM_FLAGS;
    dialogInfo.hDlg = dialog;
    dialogInfo.dwFlags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
    SHInitDialog(&dialogInfo);
    CreateViewerMenuBar(dialog);
    SetUpListColumns(dialog);
    CreatePageTabs(dialog);
    LoadViewerSettings();
    // A 1 ms period brings the first refresh almost at once. That tick re-arms the timer with
    // settings.refreshMs, so the settings are loaded before this.
    SetTimer(dialog, REFRESH_TIMER, 1, NULL);
    SetForegroundWindow(dialog);
    return TRUE;
}

// One tick: re-arm with the stored period, then refresh the page on show.
static void RefreshSelectedPage(HWND dialog)
{
    // Setting a timer with the same window and id replaces the old one. With refreshMs at 5000,
    // the initial 1 ms period becomes 5 seconds here, and a later change to the setting takes hold
    // at the next tick.
    SetTimer(dialog, REFRESH_TIMER, settings.refreshMs, NULL);
    // With no tab selected the result is -1, which matches no case, so only the banner is shown.
    switch (SendMessage(GetDlgItem(dialog, IDC_PAGE_TABS), TCM_GETCURSEL, 0, 0)) {
    case 0:
        RefreshTable(TEXT("TCP"));
        break;
    case 1:
        RefreshTable(TEXT("UDP"));
        break;
    case 2:
        RefreshStatistics(TEXT("icmp"));
        break;
    }
    ShowWindow(GetDlgItem(dialog, IDC_TITLE_BANNER), SW_SHOWNORMAL);
}

// Minimising is the only way out.
static void ExitViewer(HWND dialog)
{
    ShowWindow(dialog, SW_HIDE);
    // The timer stops before Winsock is released, so no new tick starts a refresh during the
    // shutdown.
    KillTimer(dialog, REFRESH_TIMER);
    WSACleanup();
    CloseAboutBox();
    EndDialog(dialog, 1);
}

// TRUE marks a message as handled; FALSE leaves it to the dialog manager's default processing.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitMainDialog(dialog);
    case WM_TIMER:
        if (LOWORD(wParam) != REFRESH_TIMER)
            return FALSE;
        RefreshSelectedPage(dialog);
        return TRUE;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            return FALSE;
        ExitViewer(dialog);
        return TRUE;
    case WM_PAINT:
        PaintTitleBanner(dialog);
        return FALSE;
    case WM_CTLCOLORSTATIC:
        if ((HWND)lParam != GetDlgItem(dialog, IDC_TITLE_BANNER))
            return FALSE;
        PaintTitleBanner(dialog);
        // The returned brush fills the banner's background. A stock object needs no deleting, so
        // asking for it on each message leaks nothing.
        return (INT_PTR)GetStockObject(WHITE_BRUSH);
    case WM_NOTIFY:
        switch (LOWORD(wParam)) {
        case IDC_TCP_LIST:
            // Every notification code from the list arrives here, not just one kind of tap; the
            // header passed along carries the code.
            ShowDisconnectMenu(dialog, (const NMHDR*)lParam);
            return TRUE;
        case IDC_PAGE_TABS:
            ShowSelectedPage(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_ABOUT:
            return OpenAboutBox();
        case IDM_ROW_DISCONNECT:
            DisconnectSelectedRow(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        return TRUE;
    }
    return FALSE;
}
