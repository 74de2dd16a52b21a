/*
 * Keeps a separate last error code for each thread.
 */
#include "winerror.h"

namespace {
thread_local DWORD lastError = NO_ERROR;
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD errorCode)
{
    lastError = errorCode;
}
