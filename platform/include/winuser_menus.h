// Menus: menu handles, pop-up menus and their tracking.
//
// A menu is a handle in a checked table: a destroyed or stale handle is
// refused with ERROR_INVALID_MENU_HANDLE and never reached. A pop-up that a
// menu holds is destroyed with that menu; DestroyMenu on it alone is refused.
#pragma once

#include "windef.h"
#include "winerror.h"

// Item flags, as templates and AppendMenu give them.
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_UNCHECKED 0x0000
#define MF_BYCOMMAND 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_END 0x0080
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800

// TrackPopupMenuEx flags.
#define TPM_LEFTBUTTON 0x0000
#define TPM_LEFTALIGN 0x0000
#define TPM_TOPALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_HORIZONTAL 0x0000
#define TPM_VERTICAL 0x0040
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

HMENU LoadMenu(HINSTANCE instance, LPCWSTR name);
HMENU CreateMenu();
HMENU CreatePopupMenu();
// With MF_POPUP, item is a menu without a holder; it then belongs to menu.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// 0xFFFFFFFF for a pop-up item or a position out of range.
UINT GetMenuItemID(HMENU menu, int position);
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// The previous MF_ENABLED/MF_GRAYED/MF_DISABLED state, or -1 without such an item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The previous MF_CHECKED/MF_UNCHECKED state, or 0xFFFFFFFF without such an item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);

// Shows a pop-up and returns when it closes: TRUE when an item was chosen
// (with TPM_RETURNCMD its command, 0 for none). The choice reaches the owner
// afterwards as a posted WM_COMMAND unless TPM_RETURNCMD or TPM_NONOTIFY.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
