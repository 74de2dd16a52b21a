#include "heap_policy.h"

#include <malloc.h>

namespace ce::today {

namespace {

// Above what a reload or a small table asks for (a reload frees and asks
// again for blocks of a few hundred kilobytes, which a mapping of their own
// would cost page faults each time); below what a large table takes.
constexpr int kLargeBlockBytes = 1024 * 1024;

} // namespace

void KeepLargeBlocksApart()
{
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    // A fixed threshold also fixes the trim threshold, at the library's
    // small default: the heap's top would be given back and taken again at
    // every reload. Twice the threshold is what the sliding rule keeps.
    mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlockBytes);
}

} // namespace ce::today
