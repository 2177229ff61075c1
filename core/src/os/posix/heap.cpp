#include "os/heap.h"

#include <malloc.h>

#include "base/units.h"

namespace qvn::os {

void configure_heap() {
    // Unless they are set, glibc raises these to fit the largest block ever freed, and each
    // thread's arena then keeps that much. A captured frame, which comes many times a second, stays
    // below.
    constexpr int kLargeBlockBytes = 384_KiB;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
}

void trim_heap() {
    malloc_trim(0);
}

}  // namespace qvn::os
