#include <benchmark/benchmark.h>

#include "os/heap.h"

int main(int count, char** arguments) {
    // As in the program, where a large block is fresh pages each time, and that has its cost.
    qvn::os::configure_heap();
    benchmark::Initialize(&count, arguments);
    benchmark::RunSpecifiedBenchmarks();
}
