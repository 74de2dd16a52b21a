// Kernel services: memory, time and the calling thread's last error.
#pragma once

#include "windef.h"
#include "winerror.h"

// Suspends the calling thread; 0 gives up the rest of its time slice.
void Sleep(DWORD milliseconds);
// Milliseconds since the system started, wrapping at 2^32.
DWORD GetTickCount();
