#include "heap_policy.h"

#include <malloc.h>

namespace ce::today {

namespace {

// The C library's own starting threshold, kept from then on.
constexpr int kLargeBlockBytes = 128 * 1024;

} // namespace

void KeepLargeBlocksApart()
{
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

} // namespace ce::today
