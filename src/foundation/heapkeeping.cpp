/*
 * Sets glibc's malloc thresholds so that freed memory stays in the process; with other C libraries
 * it does nothing.
 */
#include "foundation/heapkeeping.h"

#include <climits>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void KeepFreedHeap(size_t keptBytes)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // mallopt takes an int, so a larger size is capped at INT_MAX rather than turning negative.
    mallopt(M_TRIM_THRESHOLD, int(keptBytes > size_t(INT_MAX) ? size_t(INT_MAX) : keptBytes));
    mallopt(M_TOP_PAD, 16 << 20);
#else
    (void)keptBytes;
#endif
}
