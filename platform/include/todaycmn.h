// The Today screen's interface to its custom items: the record that
// describes an item, the messages the screen sends an item and the ones an
// item sends the screen, and the two exports an item library provides.
#pragma once

#include "windef.h"
#include "winuser.h"

#define MAX_ITEMNAME 32

// What an item is; registrations name it by number in their "Type" value.
typedef enum _TODAYLISTITEMTYPE {
    tlitOwnerInfo = 0,
    tlitAppointments,
    tlitMail,
    tlitTasks,
    tlitCustom,
    tlitNil
} TODAYLISTITEMTYPE;

typedef struct _TODAYLISTITEM {
    WCHAR szName[MAX_ITEMNAME]; // the registration's key name
    TODAYLISTITEMTYPE tlit;
    DWORD dwOrder;
    DWORD cyp; // the item's height in pixels, 0 until it answers
    BOOL fEnabled;
    BOOL fOptions; // the item has an options dialog
    DWORD grflags;
    WCHAR szDLLPath[MAX_PATH]; // device path of the item's library
    HINSTANCE hinstDLL;
    HWND hwndCustom; // the item window, once made
    BOOL fSizeOnDraw;
    BYTE* prgbCachedData;
    DWORD cbCachedData;
} TODAYLISTITEM;

// Sent by the screen to an item window.
#define WM_TODAYCUSTOM_CLEARCACHE (WM_USER + 242)
#define WM_TODAYCUSTOM_QUERYREFRESHCACHE (WM_USER + 243) // wParam: the item's TODAYLISTITEM*

// WM_WININICHANGE's wParam, broadcast after the item registrations change:
// the screen reads them again and reloads its items.
#define TODAY_RELOAD_ITEMS 0xF2

// Sent by an item to the screen.
#define TODAYM_GETCOLOR (WM_USER + 100) // wParam: one of the colours below; answers a COLORREF

#define TODAYCOLOR_TEXT 0x10000004
#define TODAYCOLOR_HIGHLIGHT 0x10000022
#define TODAYCOLOR_HIGHLIGHTEDTEXT 0x10000023

// The item library's exports, by ordinal only.
#define ORDINAL_INITIALIZEITEM 240
#define ORDINAL_OPTIONSDIALOGPROC 241

typedef HWND(CALLBACK* PFNCUSTOMINITIALIZEITEM)(TODAYLISTITEM* item, HWND parent);
typedef INT_PTR(CALLBACK* PFNCUSTOMOPTIONSDLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The registry key under HKEY_LOCAL_MACHINE that holds one subkey per item.
#define TODAY_ITEMS_KEY TEXT("Software\\Microsoft\\Today\\Items")
