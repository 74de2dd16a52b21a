/*
 * Millisecond sleep and tick count over the POSIX clocks.
 */
#include <sched.h>
#include <time.h>

#include "winbase.h"

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep leaves the unslept time in remaining, so the next pass sleeps only
    // the rest.
    while (nanosleep(&remaining, &remaining) != 0) {
    }
}

DWORD GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
                              static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL);
}
