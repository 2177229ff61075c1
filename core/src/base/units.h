/*
 * Byte-size literals worked out at compile time, usable throughout `qvn` together with the
 * standard chrono ones.
 */
#pragma once

#include <chrono>
#include <cstddef>

namespace qvn {

inline namespace literals {

using namespace std::chrono_literals;

consteval std::size_t operator""_KiB(unsigned long long count) {
    // 16_KiB is 16 * 1024 = 16384.
    return count << 10;
}

consteval std::size_t operator""_MiB(unsigned long long count) {
    return count << 20;
}

}  // namespace literals
}  // namespace qvn
