/*
 * Draws uniform random numbers without a lock, because each thread seeds its own generator on
 * first use.
 */
#include "base/random.h"

#include <random>

namespace qvn {

std::uint64_t random_up_to(std::uint64_t highest) {
    thread_local std::minstd_rand generator(std::random_device{}());
    return std::uniform_int_distribution<std::uint64_t>(0, highest)(generator);
}

}  // namespace qvn
