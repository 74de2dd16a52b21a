/*
 * Puts the calling thread to sleep and counts milliseconds from the shared monotonic clock.
 */
#include <sched.h>
#include <time.h>

#include "base/clock.h"
#include "winbase.h"

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with the unslept time in remaining, so the next turn sleeps
    // only that.
    while (nanosleep(&remaining, &remaining) != 0) {
    }
}

// Milliseconds on the platform's monotonic clock, wrapping as on the device.
DWORD GetTickCount()
{
    const auto since = ce::MonotonicNow().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
