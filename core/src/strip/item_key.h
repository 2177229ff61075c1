#pragma once

#include <cstdint>
#include <utility>

/// An item key is item id + 2^31 * v. The variant v is 0 for a plain item, the zig-zagged suffix
/// of a suffixed one, and 65536 + species for a battle pet. A valid key fits in 53 bits, so that
/// Lua and JSON readers hold it exactly.
namespace qvn::strip::item_key {

inline constexpr std::uint64_t kBase = std::uint64_t{1} << 31;
inline constexpr std::uint64_t kMaxItem = kBase - 1;
inline constexpr std::uint64_t kMaxVariant = (std::uint64_t{1} << 22) - 1;

/// The variant of a pet of species 0, which does not exist.
inline constexpr std::uint64_t kPetVariantBase = 65536;

constexpr std::uint64_t item_of(std::uint64_t key) {
    return key % kBase;
}

constexpr std::uint64_t variant_of(std::uint64_t key) {
    return key / kBase;
}

constexpr bool is_valid(std::uint64_t item, std::uint64_t variant) {
    return item >= 1 && item <= kMaxItem && variant <= kMaxVariant && variant != kPetVariantBase;
}

constexpr bool is_valid(std::uint64_t key) {
    return is_valid(item_of(key), variant_of(key));
}

/// The key of a valid item and variant.
constexpr std::uint64_t from_parts(std::uint64_t item, std::uint64_t variant) {
    return item + kBase * variant;
}

/// The order of every list of keys: by item, then by variant. It is not their numeric order.
constexpr bool before(std::uint64_t a, std::uint64_t b) {
    return std::pair(item_of(a), variant_of(a)) < std::pair(item_of(b), variant_of(b));
}

}  // namespace qvn::strip::item_key
