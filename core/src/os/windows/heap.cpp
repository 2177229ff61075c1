#include "os/heap.h"

#include <malloc.h>

namespace qvn::os {

void configure_heap() {
    // The system's heap does so by itself.
}

void trim_heap() {
    _heapmin();
}

}  // namespace qvn::os
