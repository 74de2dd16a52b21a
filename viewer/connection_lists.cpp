// The three lists: their columns, and rows written in place by index.
#include "viewer.h"

// Sets up the columns of the three list controls and writes rows by index, so a refresh overwrites
// cells instead of emptying the list. The TCP and UDP sinks number rows upward from 0, existing
// rows are rewritten, further ones are appended, and a final trim removes what a longer table left
// behind. Row functions find their list through mainDialog, which must therefore be set before the
// first row is written.
#define ICMP_ROW_COUNT 13

typedef struct tagListColumn {
    LPCWSTR title;
    int width;
} ListColumn;

// The order is a contract: ShowTcpTable fills its cells in this order, and the disconnect code
// reads columns 0, 1, 3, 4 and 5 back by number.
static const ListColumn tcpColumns[] = {
    {TEXT("Rem Address"), 90}, {TEXT("Rem Port"), 70}, {TEXT("HostName"), 80},
    {TEXT("Loc Address"), 90}, {TEXT("Loc Port"), 60}, {TEXT("Status"), 80},
};
static const ListColumn udpColumns[] = {
    {TEXT("Loc Address"), 90},
    {TEXT("Loc Port"), 70},
    {TEXT("Status"), 80},
};
static const ListColumn icmpColumns[] = {
    {TEXT("Message"), 145},
    {TEXT("In"), 45},
    {TEXT("Out"), 45},
};

static void SetUpColumns(HWND list, const ListColumn* columns, int columnCount)
{
    WCHAR title[32];
    LVCOLUMN column;
    DWORD extendedStyle;
    int index;

    for (index = 0; index < columnCount; index++) {
        // The structure takes a writable pointer, so the constant title is copied first. Titles
        // must stay under 32 characters.
        wcscpy(title, columns[index].title);
        memset(&column, 0, sizeof(column));
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[index].width;
        column.pszText = title;
        column.iSubItem = index;
        SendMessage(list, LVM_INSERTCOLUMNW, index, (LPARAM)&column);
    }
    // The current styles are read and extended, so those already set survive.
    extendedStyle = (DWORD)SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, extendedStyle | LVS_EX_FULLROWSELECT);
}

void SetUpListColumns(HWND dialog)
{
    // The counts must match the arrays above, since SetUpColumns cannot check them.
    SetUpColumns(GetDlgItem(dialog, IDC_TCP_LIST), tcpColumns, 6);
    SetUpColumns(GetDlgItem(dialog, IDC_UDP_LIST), udpColumns, 3);
    SetUpColumns(GetDlgItem(dialog, IDC_ICMP_LIST), icmpColumns, 3);
}

static void SetCellText(HWND list, int row, int cell, LPCWSTR text)
{
    LVITEM item;

    memset(&item, 0, sizeof(item));
    item.iSubItem = cell;
    // A null cell is written as empty text rather than skipped. When a listening entry takes over
    // a row, its null remote port thus clears the port shown there before.
    item.pszText = (LPWSTR)(text != NULL ? text : TEXT(""));
    SendMessage(list, LVM_SETITEMTEXTW, row, (LPARAM)&item);
}

// Appends a row at the end of the list, whatever the row index asked.
static void AppendRow(HWND list, int rowCount, LPCWSTR* cells, int cellCount)
{
    LVITEM item;
    int cell;

    memset(&item, 0, sizeof(item));
    item.mask = LVIF_TEXT;
    item.iItem = rowCount;
    item.pszText = (LPWSTR)(cells[0] != NULL ? cells[0] : TEXT(""));
    // The row has to exist before its other cells can be set, so the first cell goes in with the
    // insertion. The loop then relies on the new row standing at rowCount.
    SendMessage(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    for (cell = 1; cell < cellCount; cell++)
        SetCellText(list, rowCount, cell, cells[cell]);
}

static void PutRow(int listId, int row, LPCWSTR* cells, int cellCount)
{
    HWND list = GetDlgItem(mainDialog, listId);
    int rowCount = (int)SendMessage(list, LVM_GETITEMCOUNT, 0, 0);
    int cell;

    // With 5 rows present, row 3 is overwritten and row 5 is appended.
    if (row < rowCount) {
        for (cell = 0; cell < cellCount; cell++)
            SetCellText(list, row, cell, cells[cell]);
    } else {
        AppendRow(list, rowCount, cells, cellCount);
    }
}

void PutTcpRow(int row, LPCWSTR cells[6])
{
    PutRow(IDC_TCP_LIST, row, cells, 6);
}

void PutUdpRow(int row, LPCWSTR cells[3])
{
    PutRow(IDC_UDP_LIST, row, cells, 3);
}

// The ICMP list fills up to its 13 rows once, then is overwritten in place.
void PutIcmpRow(int row, LPCWSTR cells[3])
{
    HWND list = GetDlgItem(mainDialog, IDC_ICMP_LIST);
    int rowCount = (int)SendMessage(list, LVM_GETITEMCOUNT, 0, 0);
    int cell;

    // On the first fill, counters 0 to 12 meet row counts 0 to 12, so each is appended at its own
    // index. From then on the count is 13 and the index selects the row.
    if (rowCount >= ICMP_ROW_COUNT) {
        for (cell = 0; cell < 3; cell++)
            SetCellText(list, row, cell, cells[cell]);
    } else {
        AppendRow(list, rowCount, cells, 3);
    }
}

static void TrimRows(int listId, int rowCount)
{
    HWND list = GetDlgItem(mainDialog, listId);
    // With 8 rows and 5 wanted, rows 7, 6 and 5 are deleted in that order.
    int count = (int)SendMessage(list, LVM_GETITEMCOUNT, 0, 0);

    // From the end, so no row has to move up.
    while (count > rowCount)
        SendMessage(list, LVM_DELETEITEM, --count, 0);
}

void TrimTcpRows(int rowCount)
{
    TrimRows(IDC_TCP_LIST, rowCount);
}

void TrimUdpRows(int rowCount)
{
    TrimRows(IDC_UDP_LIST, rowCount);
}
