/*
 * Turns the raw bytes of a main or a bulk frame into a struct, or says why they are refused. Both
 * parsers read front to back through a `Reader`, so the order of the reads is the layout of the
 * frame. Header fields are checked first and the checksum over all that precedes it last, and
 * nothing that was read is returned unless it matches.
 */
#include "strip/wire.h"

#include <algorithm>

#include <zlib.h>

#include "strip/reader.h"

namespace qvn::strip::wire {
namespace {

// Magic, version, `seq`, `hdr_flags` and a two-byte length. With 52 bytes of payload and a CRC of
// 2, that makes the 60 of `kMainFrameBytes`.
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kPayloadBytes = 52;
constexpr std::size_t kBulkHeaderBytes = 16;

constexpr auto kCrcTable = [] {
    constexpr unsigned kPolynomial = 0x1021;
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        unsigned crc = byte << 8;
        // Bits pushed above the lowest 16 do no harm, as the cast drops them. Byte 1 reaches
        // 0x8000 after seven shifts, and the eighth makes its entry 0x1021.
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ kPolynomial : crc << 1;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}();

// Initialisers in braces run from left to right, so each field takes the next bytes; moving one
// shifts those after it. Together they read the 52 bytes of `kPayloadBytes`.
AddonState read_addon_state(Reader& in) {
    return {
        .addon_build = in.u16(),
        .tick = in.u8(),
        .faction = in.u8(),
        .ruleset = in.u8(),
        .tables = in.u8(),
        .flags = in.u16(),
        .server_time = in.u32(),
        .main_at = in.u32(),
        .app_at = in.u32(),
        .last_scan_at = in.u32(),
        .last_book_at = in.u32(),
        .phase = in.u8(),
        .last_result = in.u8(),
        .progress = in.u32(),
        .total = in.u32(),
        .last_items = in.u16(),
        .backoff = in.u16(),
        .transfer = in.u16(),
        .sent = in.u16(),
        .chunks = in.u16(),
        .passes = in.u8(),
        .stale = in.u8(),
        .reserved = in.u16(),
    };
}

}  // namespace

Result<StripPayload, FrameError> parse_frame(const MainFrameBytes& bytes) {
    using enum FrameError::Kind;
    const auto reject = [](FrameError error) { return std::unexpected(error); };

    Reader in(bytes);
    if (const auto magic = in.u8(); magic != kMagic) return reject({Magic, magic});
    if (const auto version = in.u8(); version != kVersion) return reject({Version, version});
    StripPayload payload{.seq = in.u8(), .hdr_flags = in.u8()};
    if (const auto length = in.u16(); length != kPayloadBytes) return reject({Length, length});
    payload.addon = read_addon_state(in);

    const auto stored = in.u16();
    const auto computed = crc16(std::span(bytes).first(kHeaderBytes + kPayloadBytes));
    if (stored != computed) return reject({Crc, stored, computed});
    return payload;
}

Result<BulkFrame, BulkError> parse_bulk_frame(const BulkFrameBytes& bytes) {
    Reader in(bytes);
    if (in.u8() != kBulkMagic) return std::unexpected(BulkError::Magic);
    if (in.u8() != kBulkVersion) return std::unexpected(BulkError::Version);
    BulkFrame frame{
        .transfer = in.u16(),
        .index = in.u16(),
        .count = in.u16(),
        .length = in.u32(),
        .sum = in.u32(),
    };
    // This also refuses a count of 0.
    if (frame.index >= frame.count) return std::unexpected(BulkError::Index);
    if (frame.length == 0 || frame.length > frame.count * kChunkBytes) {
        return std::unexpected(BulkError::Length);
    }
    std::ranges::copy(in.take(kChunkBytes), frame.data.begin());
    // The frame's own checksum, over its first 1532 bytes; `sum` covers the whole transfer and can
    // only be checked once that is joined.
    if (in.u32() != adler32(std::span(bytes).first(kBulkHeaderBytes + kChunkBytes))) {
        return std::unexpected(BulkError::FrameCheck);
    }
    return frame;
}

std::uint16_t crc16(ByteView bytes) {
    // Starting from ones makes leading zeros count: a single zero byte gives 0xE1F0.
    std::uint16_t crc = 0xFFFF;
    for (const auto byte : bytes) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ byte]);
    }
    return crc;
}

std::uint32_t adler32(ByteView bytes) {
    // Adler-32 starts at 1, which is also the result for no bytes.
    constexpr uLong kOfNothing = 1;
    return static_cast<std::uint32_t>(adler32_z(kOfNothing, bytes.data(), bytes.size()));
}

}  // namespace qvn::strip::wire
