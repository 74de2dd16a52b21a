#pragma once

#include <windows.h>

// Display name of a TCP connection state 1..12, or NULL outside that range.
LPCWSTR TcpStateName(DWORD state);
