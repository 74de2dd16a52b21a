// What the Today screen's date line says at a time, and when it looks at the
// date again: at each local midnight and at least once a minute between. Both read the local zone as it is at that moment (TZ is read
// again each time), so a new zone or a change of daylight saving shows at
// the next look.
#pragma once

#include <string>

#include <windows.h>

#include "base/clock.h"

namespace ce::today {

// The date in the local zone as the handheld writes it, for instance
// "Monday, March 1, 2027": the day without a leading zero.
std::u16string DateText(WallTime now);

// The first moment of the next local day: 23 or 25 hours away on a day
// that daylight saving changes.
WallTime NextLocalMidnight(WallTime now);

// The longest the date line sleeps: once a minute at most, so that a step of
// the wall clock, which the monotonic timers do not see, shows within a
// minute.
inline constexpr UINT kDateLookMs = 60 * 1000;

// Milliseconds until the date line looks again: the next local midnight, or
// sooner.
UINT UntilDateLook(WallTime now);

// Shows the date on the line when it changed and sets the window's timer
// for the next look.
void LookAtTheDate(HWND line, HWND timerWindow, UINT_PTR timer);

} // namespace ce::today
