#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "strip/bytes.h"
#include "strip/payload.h"

/// The two frames of strip-v1 (docs/strip-v1.md), as bytes.
namespace qvn::strip {

inline constexpr std::size_t kMainFrameBytes = 60;
inline constexpr std::size_t kBulkFrameBytes = 1536;
inline constexpr std::size_t kChunkBytes = 1516;

using MainFrameBytes = std::array<std::uint8_t, kMainFrameBytes>;
using BulkFrameBytes = std::array<std::uint8_t, kBulkFrameBytes>;
using Chunk = std::array<std::uint8_t, kChunkBytes>;

/// Why a main frame was rejected.
struct FrameError {
    enum class Kind : std::uint8_t { Magic, Version, Length, Crc, ColorShift, ColorSwapped };

    Kind kind;
    /// The magic, version, length or CRC that was read; for a shift, the largest deviation.
    std::uint16_t detail = 0;
    std::uint16_t computed_crc = 0;

    bool operator==(const FrameError&) const = default;
};

/// One chunk of a transfer.
struct BulkFrame {
    std::uint16_t transfer = 0;
    std::uint16_t index = 0;   ///< Below `count`.
    std::uint16_t count = 0;   ///< Of the transfer's chunks.
    std::uint32_t length = 0;  ///< Of the whole transfer: at least 1, and what `count` can hold.
    std::uint32_t sum = 0;     ///< Adler-32 of the whole transfer.
    Chunk data{};              ///< The last chunk is padded with zeros.

    bool operator==(const BulkFrame&) const = default;
};

enum class BulkError : std::uint8_t { Magic, Version, Index, Length, FrameCheck };

namespace wire {

inline constexpr std::uint8_t kMagic = 0x46;
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::uint8_t kBulkMagic = 0xB5;
inline constexpr std::uint8_t kBulkVersion = 1;

Result<StripPayload, FrameError> parse_frame(const MainFrameBytes& bytes);

Result<BulkFrame, BulkError> parse_bulk_frame(const BulkFrameBytes& bytes);

/// CRC-16/CCITT-FALSE.
std::uint16_t crc16(ByteView bytes);

std::uint32_t adler32(ByteView bytes);

/// Reads an unsigned LEB128 at `position` and moves that past it. None when it runs past the end
/// or beyond 64 bits; it need not be the shortest form.
inline std::optional<std::uint64_t> read_varint(ByteView bytes, std::size_t& position) {
    std::uint64_t value = 0;
    for (int shift = 0; position < bytes.size(); shift += 7) {
        const std::uint64_t byte = bytes[position++];
        if (shift == 63 && byte > 1) break;
        value |= (byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
    return std::nullopt;
}

}  // namespace wire
}  // namespace qvn::strip
