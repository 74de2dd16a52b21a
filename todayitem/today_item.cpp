// The Today item's entry, its window and the one-second page rotation.
#include <winsock.h>

#include "netquery.h"
#include "settings.h"
#include "todayitem.h"

HWND parentWindow;
HINSTANCE moduleInstance;
HICON itemIcon;
POINT itemOrigin;
BOOL needBackground;
int tickCount;
int currentPage;

static const WCHAR itemClassName[] = TEXT("Tallyport");
static const WCHAR viewerPath[] = TEXT("\\Windows\\Tallyport.exe");

static void RegisterItemClass(void)
{
    WNDCLASS itemClass;

    itemClass.style = CS_HREDRAW | CS_VREDRAW;
    itemClass.lpfnWndProc = TodayItemWndProc;
    itemClass.cbClsExtra = 0;
    itemClass.cbWndExtra = 0;
    itemClass.hInstance = moduleInstance;
    itemClass.hIcon = NULL;
    itemClass.hCursor = NULL;
    itemClass.hbrBackground = (HBRUSH)(UINT_PTR)0x40000001; // system colour 1
    itemClass.lpszMenuName = NULL;
    itemClass.lpszClassName = itemClassName;
    RegisterClass(&itemClass); // already there on a second initialisation
}

static void ReleaseItemIcon(void)
{
    if (itemIcon != NULL) {
        DestroyIcon(itemIcon);
        itemIcon = NULL;
    }
}

extern "C" HWND TodayItemInitialize(TODAYLISTITEM* item, HWND todayWindow)
{
    WSADATA socketData;
    HWND itemWindow;

    if (item == NULL || !item->fEnabled)
        return NULL;
    moduleInstance = item->hinstDLL;
    if (WSAStartup(MAKEWORD(1, 1), &socketData) != 0)
        return NULL;
    if (socketData.wVersion != MAKEWORD(1, 1)) {
        WSACleanup();
        return NULL;
    }
    LoadTodayItemSettings(NULL);
    RegisterItemClass();
    itemOrigin.x = 0;
    itemOrigin.y = 0;
    needBackground = TRUE;
    itemWindow = CreateWindowEx(0, itemClassName, TEXT("TallyportScreen"), WS_CHILD | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 0, 0, todayWindow, NULL, moduleInstance, NULL);
    parentWindow = todayWindow;
    if (itemWindow == NULL) {
        WSACleanup();
        return NULL;
    }
    ReleaseItemIcon(); // one icon at a time, whatever became of the last window
    itemIcon = LoadIcon(moduleInstance, MAKEINTRESOURCE(IDI_TODAYITEM));
    SetTimer(itemWindow, ROTATION_TIMER, 1000, NULL);
    return itemWindow;
}

// The Today screen drops the item window at every reload and initialises the
// item again: what the last initialisation made goes with the window.
static void ReleaseItem(HWND window)
{
    KillTimer(window, ROTATION_TIMER);
    ReleaseItemIcon();
    ReleaseBackground();
    WSACleanup();
}

// One tick: advance the rotation, fetch the page on show, redraw its texts.
static void RotatePage(HWND window)
{
    RECT band;

    if (tickCount == 3) {
        tickCount = 0;
        currentPage = currentPage >= 2 ? 0 : currentPage + 1;
    } else {
        tickCount++;
    }
    if (currentPage == 0 && settings.showTcp)
        RefreshTable(TEXT("TCP"));
    else if (currentPage == 1 && settings.showUdp)
        RefreshStatistics(TEXT("udp"));
    else if (currentPage == 2 && settings.showIcmp)
        RefreshStatistics(TEXT("icmp"));

    GetClientRect(window, &band);
    band.left = tickCount == 0 ? 30 : 80;
    band.top += 2;
    band.bottom -= 3;
    InvalidateRect(window, &band, TRUE);
}

// A tap anywhere starts the viewer, which brings a running copy forward itself.
static void StartViewer(void)
{
    CreateProcess(viewerPath, NULL, NULL, NULL, FALSE, 0, NULL, NULL, NULL, NULL);
}

static LRESULT AnswerRefreshQuery(TODAYLISTITEM* item)
{
    if (item == NULL || item->cyp != 0)
        return 0;
    item->cyp = ITEM_HEIGHT;
    return 1;
}

BOOL ItemHasMoved(HWND window)
{
    POINT origin = {0, 0};

    MapWindowPoints(window, parentWindow, &origin, 1);
    if (origin.y == itemOrigin.y)
        return FALSE;
    itemOrigin = origin;
    return TRUE;
}

void PaintTodayItem(HWND window, HDC dc)
{
    RECT place;

    if (ItemHasMoved(window)) {
        // Let the Today window paint its own background where the item stood.
        SetRect(&place, itemOrigin.x, itemOrigin.y, itemOrigin.x + ITEM_WIDTH, itemOrigin.y + ITEM_HEIGHT);
        needBackground = TRUE;
        ShowWindow(window, SW_HIDE);
        InvalidateRect(parentWindow, &place, TRUE);
        UpdateWindow(parentWindow);
        ShowWindow(window, SW_SHOW);
        return;
    }
    if (needBackground) {
        CaptureBackground();
        needBackground = FALSE;
        InvalidateRect(parentWindow, NULL, TRUE);
        UpdateWindow(parentWindow);
        return;
    }
    switch (currentPage) {
    case 0:
        if (settings.showTcp) {
            DrawTcpPage(window, dc);
            return;
        }
        break;
    case 1:
        if (settings.showUdp) {
            DrawUdpPage(window, dc);
            return;
        }
        break;
    case 2:
        if (settings.showIcmp) {
            DrawIcmpPage(window, dc);
            return;
        }
        break;
    }
    tickCount = 3; // a page switched off gives way at the next tick
}

LRESULT CALLBACK TodayItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PAINTSTRUCT paint;
    HDC dc;

    switch (message) {
    case WM_DESTROY:
        ReleaseItem(window);
        return 1;
    case WM_PAINT:
        dc = BeginPaint(window, &paint);
        PaintTodayItem(window, dc);
        EndPaint(window, &paint);
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_TIMER:
        RotatePage(window);
        return 1;
    case WM_LBUTTONUP:
        StartViewer();
        return 0;
    case WM_TODAYCUSTOM_CLEARCACHE:
        InvalidateRect(window, NULL, TRUE);
        return 0;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE:
        return AnswerRefreshQuery((TODAYLISTITEM*)wParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}
