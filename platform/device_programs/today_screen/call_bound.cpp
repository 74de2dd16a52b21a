/*
 * Adds the bound to the mark's start time and subtracts `now`; a start of 0 means none runs.
 */
#include "call_bound.h"

#include <algorithm>

namespace ce::today {

std::optional<std::int64_t> ItemCallTimeLeft(const ItemMark& mark, std::int64_t now)
{
    const std::int64_t since = mark.runningSince.load();
    if (since == 0)
        return std::nullopt;
    return std::max<std::int64_t>(since + kItemCallBound.count() - now, 0);
}

} // namespace ce::today
