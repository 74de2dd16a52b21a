// The tap menu on a connected row and the Disconnect command.
#include <winsock.h>

#include "tcpstate.h"
#include "viewer.h"

// Closes a TCP connection picked from the list. A tap opens the menu only over a row whose status
// is the connected text; the command then reads the selected row's addresses and ports back from
// its cells and turns them into a table entry for SetTcpEntry. The list's text is the sole source
// for that entry, so the column numbers used here must follow the TCP column order.
#define CELL_LENGTH 256

// The endpoints of the row the last tap opened the pop-up on, kept for the
// command: a refresh while the pop-up is open rewrites the rows by index, so
// the row at the mark may name another connection by the time it arrives.
static WCHAR tappedRemoteAddress[CELL_LENGTH];
static WCHAR tappedRemotePort[CELL_LENGTH];
static WCHAR tappedLocalAddress[CELL_LENGTH];
static WCHAR tappedLocalPort[CELL_LENGTH];
static BOOL connectionTapped;

// Reads one cell of the TCP list into a buffer of CELL_LENGTH characters.
static void ReadCell(HWND list, int row, int column, WCHAR* text)
{
    LVITEM item;

    // Leaves a valid empty string if the control writes nothing.
    text[0] = 0;
    memset(&item, 0, sizeof(item));
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = CELL_LENGTH - 1;
    SendMessage(list, LVM_GETITEMTEXTW, row, (LPARAM)&item);
}

static void RememberTappedConnection(HWND list, int row)
{
    ReadCell(list, row, 0, tappedRemoteAddress);
    ReadCell(list, row, 1, tappedRemotePort);
    ReadCell(list, row, 3, tappedLocalAddress);
    ReadCell(list, row, 4, tappedLocalPort);
    connectionTapped = TRUE;
}

static POINT CurrentMessagePoint(void)
{
    DWORD position = GetMessagePos();
    POINT point;

    // The position packs two signed 16-bit screen coordinates. Without the cast, 0xFFFF would read
    // as 65535 instead of -1.
    point.x = (short)LOWORD(position);
    point.y = (short)HIWORD(position);
    return point;
}

BOOL ShowDisconnectMenu(HWND dialog, const NMHDR* notification)
{
    HWND list = GetDlgItem(dialog, IDC_TCP_LIST);
    LVHITTESTINFO hit;
    WCHAR status[CELL_LENGTH];
    HMENU menu;
    POINT point;
    int row;

    if (notification == NULL || notification->code != (UINT)NM_CLICK)
        return FALSE;
    if (SendMessage(GetDlgItem(dialog, IDC_PAGE_TABS), TCM_GETCURSEL, 0, 0) > 0)
        return FALSE;
    menu = LoadMenu(viewerInstance, MAKEINTRESOURCE(IDM_ROW_POPUP));
    if (menu == NULL)
        return FALSE;

    point = CurrentMessagePoint();
    ScreenToClient(list, &point);
    memset(&hit, 0, sizeof(hit));
    hit.pt = point;
    row = (int)SendMessage(list, LVM_HITTEST, 0, (LPARAM)&hit);
    if (row < 0) {
        DestroyMenu(menu);
        return FALSE;
    }
    ReadCell(list, row, 5, status);
    if (wcscmp(status, connectedStateName) != 0) {
        DestroyMenu(menu);
        return FALSE;
    }

    RememberTappedConnection(list, row);
    point = CurrentMessagePoint();
    if (!TrackPopupMenuEx(GetSubMenu(menu, 0), 0, point.x, point.y, dialog, NULL))
        connectionTapped = FALSE; // closed without a choice: no command follows
    // The pop-up goes with its menu.
    DestroyMenu(menu);
    return TRUE;
}

// Cuts the connection the tap chose, whatever the rows read now.
void DisconnectSelectedRow(HWND dialog)
{
    (void)dialog;
    if (!connectionTapped)
        return;
    connectionTapped = FALSE;
    DeleteTcpConnection(tappedRemoteAddress, tappedRemotePort, tappedLocalAddress, tappedLocalPort);
}

static void ToNarrowText(LPCWSTR text, char* narrow)
{
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, CELL_LENGTH, NULL, NULL) == 0)
        narrow[0] = 0;
}

void DeleteTcpConnection(LPCWSTR remoteAddress, LPCWSTR remotePort, LPCWSTR localAddress, LPCWSTR localPort)
{
    char localText[CELL_LENGTH];
    char remoteText[CELL_LENGTH];
    LONG localPortNumber = _wtol(localPort);
    LONG remotePortNumber = _wtol(remotePort);
    MIB_TCPROW row;

    ToNarrowText(localAddress, localText);
    ToNarrowText(remoteAddress, remoteText);
    // This is the one state SetTcpEntry accepts, and it asks for the connection to be deleted.
    row.dwState = MIB_TCP_STATE_DELETE_TCB;
    row.dwLocalAddr = inet_addr(localText);
    // The table keeps ports in network byte order. On a little-endian device port 80, 0x0050,
    // becomes 0x5000; ntohs swaps the bytes just as htons would.
    row.dwLocalPort = ntohs((unsigned short)(localPortNumber & 0xFFFF));
    row.dwRemoteAddr = inet_addr(remoteText);
    row.dwRemotePort = ntohs((unsigned short)(remotePortNumber & 0xFFFF));
    // Nothing is reported: the next refresh shows the table as it stands.
    SetTcpEntry(&row);
}
