// How the screen's heap treats the large blocks its items ask for.
#pragma once

namespace ce::today {

// Items fetch tables of any size, often once a second, and free them again.
// The C library's sliding threshold would move such blocks into the heap
// once the first is freed, and what a large table leaves there stays
// resident after the table shrinks. A fixed threshold keeps each large block
// in a mapping of its own, given back to the system when it is freed.
void KeepLargeBlocksApart();

} // namespace ce::today
