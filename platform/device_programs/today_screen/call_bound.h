// The supervisor's bound on a call into an item: item code that runs this
// long without waiting for a message is taken for a hang. Time is read on
// the platform's monotonic clock (base/clock.h), as the mark is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "item_mark.h"

namespace ce::today {

// How long an item's code may run without waiting for a message.
inline constexpr std::chrono::milliseconds kItemCallBound{5000};

// Milliseconds left to the item code the mark shows at `now` (as
// SteadyMilliseconds() reads it); 0 once it has run past the bound, none
// while no item code runs.
std::optional<std::int64_t> ItemCallTimeLeft(const ItemMark& mark, std::int64_t now);

} // namespace ce::today
