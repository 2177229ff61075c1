/*
 * Replaces the global `new` and `delete` to count heap use per thread. A block freed on another
 * thread is taken off that thread's count, so `held_bytes` can fall below zero.
 */
#include "heap_use.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <malloc.h>

constinit thread_local qvn::HeapUse qvn::heap_use;

void* operator new(std::size_t size) {
    void* const block = std::malloc(size);
    if (!block) throw std::bad_alloc();

    auto& [blocks, held_bytes, peak_bytes] = qvn::heap_use;
    ++blocks;
    // The usable size may exceed the requested one; `delete` subtracts the same measure, so the
    // two cancel out.
    held_bytes += malloc_usable_size(block);
    peak_bytes = std::max(peak_bytes, held_bytes);
    return block;
}

void operator delete(void* block) noexcept {
    qvn::heap_use.held_bytes -= malloc_usable_size(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
