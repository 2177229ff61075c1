#pragma once

#include <cstddef>
#include <cstdint>

#include "strip/item_key.h"
#include "strip/reader.h"
#include "strip/records.h"

/// The fields that several kinds of record share. A bad one fails the reader.
namespace qvn::strip::wire {

inline constexpr std::uint64_t kMaxPrice = (std::uint64_t{1} << 48) - 1;
inline constexpr std::uint32_t kMaxQuantity = (std::uint32_t{1} << 31) - 1;

struct RecordHeader {
    std::uint32_t at;
    std::uint8_t faction;
    bool complete;
};

inline RecordHeader read_header(Reader& in, TransferKind kind) {
    constexpr std::uint8_t kComplete = 4;
    in.require(TransferKind{in.u8()} == kind);
    const std::uint32_t at = in.u32();
    const std::uint8_t flags = in.u8();
    const auto faction = static_cast<std::uint8_t>(flags & ~kComplete);
    in.require(faction == 1 || faction == 2);
    return {at, faction, (flags & kComplete) != 0};
}

/// A declared count of things that take at least `least_bytes` each, or 0 when the bytes left
/// could not hold them. A forged count thus reserves no more memory than honest data could fill.
inline std::size_t plausible_count(Reader& in, std::uint32_t count, std::size_t least_bytes) {
    return in.require(count <= in.remaining() / least_bytes) ? count : 0;
}

/// The key that follows `previous` (0 before the first) in a strictly ascending list. It is written
/// as the step from the previous item id, and the variant.
inline std::uint64_t read_key(Reader& in, std::uint64_t previous) {
    const std::uint64_t item = item_key::item_of(previous) + in.varint(0, item_key::kMaxItem);
    const std::uint64_t variant = in.varint();
    if (!in.require(item_key::is_valid(item, variant))) return 0;
    const std::uint64_t key = item_key::from_parts(item, variant);
    in.require(item_key::before(previous, key));
    return key;
}

}  // namespace qvn::strip::wire
