/*
 * Pins down the wire format: checksums, two kinds of frame and varints. Good frames are built with
 * frame_bytes and must parse back to equal values. Damaged or inconsistent ones must give one
 * exact error, which also fixes the order of the parser's checks.
 */
#include "strip/wire.h"

#include "strip/painter/encoder.h"
#include "support/support.h"

namespace qvn::strip::wire {
namespace {

using namespace painter;

TEST(Wire, ChecksumsGiveTheirPublishedCheckValues) {
    const Bytes digits = Writer().text("123456789");
    EXPECT_EQ(crc16(digits), 0x29B1);
    // The low half is 1 plus the sum of the nine character codes: 1 + 477 = 478, or 0x01DE.
    EXPECT_EQ(adler32(digits), 0x091E01DEU);
}

TEST(Wire, EveryFlippedBitOfAMainFrameIsRejectedForItsField) {
    using enum FrameError::Kind;
    const StripPayload payload{.seq = 9, .hdr_flags = 1, .addon = {.tick = 3, .reserved = 7}};
    const MainFrameBytes good = frame_bytes(payload);
    ASSERT_EQ(parse_frame(good), payload);

    for (std::size_t bit = 0; bit < 8 * good.size(); ++bit) {
        MainFrameBytes bad = good;
        const std::size_t at = bit / 8;
        bad[at] ^= 1 << bit % 8;
        const auto u16 = [&](int i) {
            return static_cast<std::uint16_t>(bad[i] | bad[i + 1] << 8);
        };

        // Unless a case below overrides it, a flip shows as a mismatch between the checksum stored
        // in bytes 58 and 59 and the one computed over the first 58. A flipped header field has to
        // be reported ahead of that mismatch.
        FrameError expected{Crc, u16(58), crc16(std::span(bad).first(58))};
        if (at == 0) expected = {Magic, bad[0]};
        if (at == 1) expected = {Version, bad[1]};
        if (at == 4 || at == 5) expected = {Length, u16(4)};
        EXPECT_EQ(parse_frame(bad), std::unexpected(expected)) << "bit " << bit;
    }
}

TEST(Wire, ABulkFrameHasToBeIntactAndConsistent) {
    using enum BulkError;
    const BulkFrame good{.transfer = 7, .index = 1, .count = 2, .length = 3032, .data = {1, 2, 3}};
    EXPECT_EQ(parse_bulk_frame(frame_bytes(good)), good);

    const auto flipped = [&](std::size_t at) {
        BulkFrameBytes bytes = frame_bytes(good);
        bytes[at] ^= 1;
        return bytes;
    };
    // Indexes count from zero, so 2 of 2 is past the end. Two frames may announce 3032 bytes but
    // one may not announce 1517, which fits 1516 per frame.
    const std::pair<BulkFrameBytes, BulkError> cases[] = {
        {flipped(0), Magic},
        {flipped(1), Version},
        {frame_bytes(BulkFrame{.index = 2, .count = 2, .length = 1}), Index},
        {frame_bytes(BulkFrame{.count = 1, .length = 0}), Length},
        {frame_bytes(BulkFrame{.count = 1, .length = 1517}), Length},
        {flipped(1531), FrameCheck},
        {flipped(1535), FrameCheck},
    };
    for (const auto& [bytes, error] : cases) {
        EXPECT_EQ(parse_bulk_frame(bytes), std::unexpected(error));
    }
}

TEST(Wire, AVarintHoldsSixtyFourBitsInAnyForm) {
    // Nine bytes carry 63 bits, so the tenth has room for bit 63 alone: 1 fits, 2 does not.
    const auto nine_then = [](int last) -> Bytes {
        return Writer().append(Bytes(9, 0xFF)).u8(last);
    };
    // The first is 101 + (14 << 7) + (38 << 14) = 624485. The second shows that needless zero
    // groups are accepted.
    const std::pair<Bytes, std::optional<std::uint64_t>> cases[] = {
        {{0xE5, 0x8E, 0x26}, 624485},
        {{0x81, 0x80, 0x00}, 1},
        {nine_then(1), UINT64_MAX},
        {nine_then(2), std::nullopt},
        {Writer().append(nine_then(0x81)).u8(0), std::nullopt},
        {{0x80}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [bytes, value] : cases) {
        std::size_t position = 0;
        EXPECT_EQ(read_varint(bytes, position), value);
        if (value) EXPECT_EQ(position, bytes.size());
    }
}

}  // namespace
}  // namespace qvn::strip::wire
