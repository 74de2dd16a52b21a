// Page switching by the tab bar, and the red title banner over static 1007.
#include "viewer.h"

WCHAR pageTitle[256] = TEXT("TCP/IP Status");

typedef struct tagPage {
    int shownList;
    int hiddenLists[2];
    LPCWSTR title;
} Page;

static const Page pages[] = {
    {IDC_TCP_LIST, {IDC_UDP_LIST, IDC_ICMP_LIST}, TEXT("TCP/IP Status")},
    {IDC_UDP_LIST, {IDC_TCP_LIST, IDC_ICMP_LIST}, TEXT("UDP Status")},
    {IDC_ICMP_LIST, {IDC_TCP_LIST, IDC_UDP_LIST}, TEXT("ICMP Status")},
};

// Blanks the middle of the banner, where a longer title may still stand.
static const WCHAR bannerBlanking[] = TEXT("                         ");

void ShowSelectedPage(HWND dialog)
{
    int page = (int)SendMessage(GetDlgItem(dialog, IDC_PAGE_TABS), TCM_GETCURSEL, 0, 0);
    HWND banner = GetDlgItem(dialog, IDC_TITLE_BANNER);

    ShowWindow(banner, SW_HIDE);
    if (page >= 0 && page <= 2) {
        ShowWindow(GetDlgItem(mainDialog, pages[page].hiddenLists[0]), SW_HIDE);
        ShowWindow(GetDlgItem(mainDialog, pages[page].hiddenLists[1]), SW_HIDE);
        ShowWindow(GetDlgItem(mainDialog, pages[page].shownList), SW_SHOWNORMAL);
        wcscpy(pageTitle, pages[page].title);
    }
    // Hidden and shown again, the banner paints anew with the new title.
    ShowWindow(banner, SW_SHOWNORMAL);
}

static HFONT CreateBannerFont(void)
{
    LOGFONT font;

    memset(&font, 0, sizeof(font));
    font.lfHeight = 14;
    font.lfWidth = 0;
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = OEM_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = FF_ROMAN | DEFAULT_PITCH;
    wcscpy(font.lfFaceName, TEXT("Tahoma"));
    return CreateFontIndirect(&font);
}

void PaintTitleBanner(HWND dialog)
{
    HWND banner = GetDlgItem(dialog, IDC_TITLE_BANNER);
    PAINTSTRUCT paint;
    RECT client;
    HFONT font;
    HGDIOBJ previousFont;
    HDC dc;

    GetClientRect(banner, &client);
    InvalidateRect(banner, NULL, TRUE);
    dc = BeginPaint(banner, &paint);
    // Made for each paint and released after it, so fonts never pile up.
    font = CreateBannerFont();
    previousFont = SelectObject(dc, font);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, RGB(255, 0, 0));
    DrawText(dc, bannerBlanking, -1, &client, DT_CENTER | DT_SINGLELINE);
    DrawText(dc, pageTitle, -1, &client, DT_CENTER | DT_SINGLELINE);
    SelectObject(dc, previousFont);
    DeleteObject(font);
    EndPaint(banner, &paint);
}
