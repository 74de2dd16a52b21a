// The Today item's pixels: a captured copy of the Today background with the
// icon and the page's texts drawn over it.
#include "todayitem.h"

HDC backgroundDc;
HBITMAP backgroundBitmap;

// Where each text of a page starts, from the strip's left edge, in the order
// label, caption 1, value 1, caption 2, value 2, caption 3, value 3. A page
// with two numbers leaves the last two empty.
typedef struct tagPageText {
    int x;
    LPCWSTR caption; // NULL: a summary buffer
    const WCHAR* summary;
} PageText;

static const PageText tcpPageTexts[] = {
    {30, NULL, summaryLabel},      {80, TEXT("Listen:"), NULL}, {120, NULL, summaryValue1},
    {140, TEXT("Connect:"), NULL}, {195, NULL, summaryValue2},
};

static const PageText udpPageTexts[] = {
    {30, NULL, summaryLabel},   {60, TEXT("Listen:"), NULL}, {100, NULL, summaryValue1}, {115, TEXT("In:"), NULL},
    {132, NULL, summaryValue2}, {175, TEXT("Out:"), NULL},   {202, NULL, summaryValue3},
};

static const PageText icmpPageTexts[] = {
    {30, NULL, summaryLabel},      {70, TEXT("EchoIn:"), NULL}, {115, NULL, summaryValue1},
    {145, TEXT("EchoOut:"), NULL}, {200, NULL, summaryValue2},
};

void ReleaseBackground(void)
{
    if (backgroundDc != NULL) {
        DeleteDC(backgroundDc);
        backgroundDc = NULL;
    }
    if (backgroundBitmap != NULL) {
        DeleteObject(backgroundBitmap);
        backgroundBitmap = NULL;
    }
}

void CaptureBackground(void)
{
    HDC todayDc = GetDC(parentWindow);

    ReleaseBackground();
    backgroundDc = CreateCompatibleDC(todayDc);
    backgroundBitmap = CreateCompatibleBitmap(todayDc, ITEM_WIDTH, ITEM_HEIGHT);
    SelectObject(backgroundDc, backgroundBitmap);
    BitBlt(backgroundDc, 0, 0, ITEM_WIDTH, ITEM_HEIGHT, todayDc, itemOrigin.x, itemOrigin.y, SRCCOPY);
    ReleaseDC(parentWindow, todayDc);
}

static void DrawPage(HWND window, HDC dc, const PageText* texts, int textCount)
{
    RECT client;
    RECT place;
    int index;

    BitBlt(dc, 0, 0, ITEM_WIDTH, ITEM_HEIGHT, backgroundDc, 0, 0, SRCCOPY);
    GetClientRect(window, &client);
    SetTextColor(dc, (COLORREF)SendMessage(parentWindow, TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawIconEx(dc, client.left + 3, client.top + 2, itemIcon, 0, 0, 0, NULL, DI_NORMAL);
    for (index = 0; index < textCount; index++) {
        SetRect(&place, texts[index].x, client.top + 2, client.right, client.bottom);
        DrawText(dc, texts[index].caption != NULL ? texts[index].caption : texts[index].summary, -1, &place,
                 DT_SINGLELINE);
    }
}

void DrawTcpPage(HWND window, HDC dc)
{
    DrawPage(window, dc, tcpPageTexts, sizeof(tcpPageTexts) / sizeof(tcpPageTexts[0]));
}

void DrawUdpPage(HWND window, HDC dc)
{
    DrawPage(window, dc, udpPageTexts, sizeof(udpPageTexts) / sizeof(udpPageTexts[0]));
}

void DrawIcmpPage(HWND window, HDC dc)
{
    DrawPage(window, dc, icmpPageTexts, sizeof(icmpPageTexts) / sizeof(icmpPageTexts[0]));
}
