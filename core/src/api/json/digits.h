#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

/// Decimal digits, eight at a time. A price table is millions of short numbers of unpredictable
/// length, and a loop over their digits would mispredict once for each.
namespace qvn::json::digits {

static_assert(std::endian::native == std::endian::little);

/// The bytes that `leading` may look at.
inline constexpr std::size_t kWindow = 16;

struct Run {
    std::uint64_t value;
    std::size_t count;
};

/// The digits at the start of eight bytes.
inline Run leading_of_word(const char* text) {
    constexpr std::uint64_t kEachByte = 0x0101'0101'0101'0101;
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    word ^= '0' * kEachByte;

    // Adding 0x76 carries into the top bit of every byte above 9.
    const std::uint64_t others = ((word + 0x76 * kEachByte) | word) & (0x80 * kEachByte);
    const std::size_t count = std::countr_zero(others) / 8;
    if (count == 0) return {0, 0};

    // What follows the digits is shifted out; then neighbours merge into pairs, fours and eights.
    word <<= 8 * (8 - count);
    word = (word * (10 << 8 | 1)) >> 8 & 0x00FF'00FF'00FF'00FF;
    word = (word * (100 << 16 | 1)) >> 16 & 0x0000'FFFF'0000'FFFF;
    return {(word * (10'000ULL << 32 | 1)) >> 32, count};
}

/// The digits at the start of `kWindow` bytes.
inline Run leading(const char* text) {
    static constexpr std::array<std::uint64_t, 9> kPowersOfTen{
        1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
    const Run high = leading_of_word(text);
    if (high.count < 8) return high;
    const Run low = leading_of_word(text + 8);
    return {high.value * kPowersOfTen[low.count] + low.value, 8 + low.count};
}

}  // namespace qvn::json::digits
