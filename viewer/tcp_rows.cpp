// The TCP page: one row per shown entry of the connection table.
#include <winsock.h>

#include "netquery.h"
#include "settings.h"
#include "tcpstate.h"
#include "viewer.h"

// Turns the connection table into list rows. An entry's state, addresses and ports become text
// first, then the settings decide whether it appears as a connection row, a listening row or not
// at all. Shown rows are numbered consecutively, independent of the table index, and the list is
// trimmed to that number at the end. Host names are looked up during the loop, so a refresh takes
// as long as its lookups do.
#define HOST_NAME_LENGTH 128

// Dotted-decimal text of an address, copied out of the shared buffer at once.
static void MakeAddressText(DWORD address, WCHAR* text, int textLength)
{
    struct in_addr value;

    value.S_un.S_addr = address;
    if (MultiByteToWideChar(CP_ACP, 0, inet_ntoa(value), -1, text, textLength) == 0)
        text[0] = 0;
}

static void MakePortText(DWORD port, WCHAR* text, int textLength)
{
    // The low 16 bits hold the port in network order: on a little-endian device 0x5000 shows as
    // 80. Five digits at most fit the buffer of 8.
    _snwprintf(text, textLength, TEXT("%d"), (int)ntohs((unsigned short)(port & 0xFFFF)));
}

// The official name of the remote host, cut to fit, or "Unknown".
static void MakeHostText(DWORD address, WCHAR* text)
{
    // The address is already in network order, as the lookup expects, and 4 is its length in
    // bytes. The call blocks until the lookup succeeds or fails.
    struct hostent* host = gethostbyaddr((const char*)&address, 4, AF_INET);
    char name[HOST_NAME_LENGTH];

    if (host == NULL || host->h_name == NULL) {
        wcscpy(text, TEXT("Unknown"));
        return;
    }
    strncpy(name, host->h_name, HOST_NAME_LENGTH - 1);
    // strncpy adds no terminator when the name fills the space it is given.
    name[HOST_NAME_LENGTH - 1] = 0;
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, text, HOST_NAME_LENGTH) == 0)
        wcscpy(text, TEXT("Unknown"));
}

void ShowTcpTable(const MIB_TCPTABLE* table)
{
    WCHAR stateText[32];
    WCHAR localAddress[32];
    WCHAR remoteAddress[32];
    WCHAR localPort[8];
    WCHAR remotePort[8];
    WCHAR hostName[HOST_NAME_LENGTH];
    LPCWSTR cells[6];
    LPCWSTR stateName;
    const MIB_TCPROW* entry;
    BOOL connectionRow;
    DWORD index;
    int rowCount = 0;

    // Without a table the rows already in the list stay as they are.
    if (table == NULL)
        return;
    printf("TCP TABLE\n");
    printf("%20s %10s %20s %10s %s\n", "Loc Addr", "Loc Port", "Rem Addr", "Rem Port", "State");
    for (index = 0; index < table->dwNumEntries; index++) {
        entry = &table->table[index];
        stateName = TcpStateName(entry->dwState);
        if (stateName != NULL) {
            wcscpy(stateText, stateName);
        } else {
            // An unknown state shows with an empty status.
            printf("Error: unknown state!\n");
            stateText[0] = 0;
        }
        MakeAddressText(entry->dwLocalAddr, localAddress, 32);
        MakeAddressText(entry->dwRemoteAddr, remoteAddress, 32);
        MakePortText(entry->dwRemotePort, remotePort, 8);
        MakePortText(entry->dwLocalPort, localPort, 8);

        // With onlyConnected set, just the connected state passes. Otherwise everything but
        // listening does, including unknown states with their empty text.
        if (settings.onlyConnected)
            connectionRow = wcscmp(stateText, connectedStateName) == 0;
        else
            connectionRow = wcscmp(stateText, listenStateName) != 0;
        if (connectionRow) {
            MakeHostText(entry->dwRemoteAddr, hostName);
            cells[0] = remoteAddress;
            cells[1] = remotePort;
            cells[2] = hostName;
            cells[3] = localAddress;
            cells[4] = localPort;
            cells[5] = stateText;
            PutTcpRow(rowCount++, cells);
        }
        // This test does not depend on onlyConnected. A listener has no remote peer, so the port
        // stays blank and no host lookup is made.
        if (settings.showListening && wcscmp(stateText, listenStateName) == 0) {
            cells[0] = remoteAddress;
            cells[1] = NULL;
            cells[2] = TEXT("Local");
            cells[3] = localAddress;
            cells[4] = localPort;
            cells[5] = TEXT("Listening");
            PutTcpRow(rowCount++, cells);
        }
    }
    // If 10 entries gave 7 rows, rows 7 and up from an earlier refresh are removed.
    TrimTcpRows(rowCount);
}
