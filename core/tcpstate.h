#pragma once

#include <windows.h>

// Display name of a TCP connection state 1..12, or NULL outside that range.
LPCWSTR TcpStateName(DWORD state);

// The two names the TCP page's filter and the disconnect menu look for.
extern const WCHAR connectedStateName[]; // MIB_TCP_STATE_ESTAB
extern const WCHAR listenStateName[];    // MIB_TCP_STATE_LISTEN
