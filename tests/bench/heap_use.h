#pragma once

#include <cstdint>

namespace qvn {

/// What a thread has asked of the heap.
struct HeapUse {
    std::int64_t blocks = 0;      ///< Allocated, whether or not they were freed again.
    std::int64_t held_bytes = 0;  ///< Allocated less freed.
    std::int64_t peak_bytes = 0;  ///< The most that `held_bytes` has been.
};

/// The calling thread's count, kept by the `operator new` of heap_use.cpp. Reset it to measure.
extern constinit thread_local HeapUse heap_use;

}  // namespace qvn
