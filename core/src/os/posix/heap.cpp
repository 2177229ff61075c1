#include "os/heap.h"

#include <malloc.h>

#include "base/units.h"

namespace qvn::os {

void configure_heap() {
    // This is glibc's initial value. Unless it is set, it rises to the largest block ever freed,
    // and each thread's arena then keeps twice that.
    constexpr int kLargeBlockBytes = 128_KiB;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

void trim_heap() {
    malloc_trim(0);
}

}  // namespace qvn::os
