/*
 * Holds the bound as an atomic millisecond count, initially 2000; relaxed order suffices because
 * no other data is published through it.
 */
#include "registry/wait_bound.h"

#include <atomic>
#include <cstdint>

namespace ce::registry {

namespace {

std::atomic<std::int64_t> boundMs{kWaitBound.count()};

} // namespace

std::chrono::milliseconds WaitBound()
{
    return std::chrono::milliseconds(boundMs.load(std::memory_order_relaxed));
}

void SetWaitBoundForTesting(std::chrono::milliseconds bound)
{
    boundMs.store(bound.count(), std::memory_order_relaxed);
}

} // namespace ce::registry
