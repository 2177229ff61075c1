/*
 * Checks how the tone table chooses its white from half-precision pixels and maps light to sRGB
 * bytes under it. A Region keeps its pixels and its table from call to call: a test sets pixels,
 * then asks for the white, which updates the table as a side effect.
 */
#include "strip/hdr.h"

#include "strip/painter/canvas.h"
#include "support/support.h"

namespace qvn::strip::hdr {
namespace {

using namespace painter;

constexpr std::uint16_t kHalf = 0x3800, kOne = 0x3C00, kTwo = 0x4000, kFive = 0x4500;
constexpr std::uint16_t kInfinity = 0x7C00, kNotANumber = 0x7E00, kNegative = 0xAE66;

/// A black region of four cells, and the table that it leads to.
struct Region {
    Pixels<std::uint16_t> pixels = Canvas(16, 4, {}).hdr();
    ToneTable tone;

    void set(int x, int y, std::array<std::uint16_t, 3> rgb) {
        std::ranges::copy(rgb, pixels.elements.begin() + 4 * (16 * y + x));
    }

    /// Sets the greens at the centres of the two white cells.
    void set_finder(std::array<std::uint16_t, 8> greens) {
        // Red and blue stay 0, so these pixels do not count as white when the whole region is
        // searched.
        for (auto green = greens.begin(); const int x : {5, 6, 13, 14}) {
            for (const int y : {1, 2}) set(x, y, {0, *green++, 0});
        }
    }

    std::uint16_t white(std::optional<StripLock> lock) {
        update_table(tone, pixels.view(), lock);
        return tone.white;
    }
};

TEST(ToneTable, MapsLightToSrgbUnderTheCurrentWhite) {
    Region region;
    const auto& srgb = region.tone.srgb;
    ASSERT_EQ(region.white({}), kOne);
    EXPECT_THAT((std::array{srgb[kOne], srgb[kHalf], srgb[0x2E66], srgb[0x1400]}),
                testing::ElementsAre(255, 188, 89, 3));

    region.set(0, 0, {kTwo, kTwo, kTwo});
    ASSERT_EQ(region.white({}), kTwo);
    EXPECT_THAT((std::array{srgb[kTwo], srgb[kOne], srgb[kHalf], srgb[0], srgb[kNegative]}),
                testing::ElementsAre(255, 188, 137, 0, 0));
    EXPECT_THAT((std::array{srgb[kFive], srgb[kInfinity], srgb[kNotANumber]}), testing::Each(255));

    // Plants a wrong entry that survives only if the next call leaves the table alone.
    region.tone.srgb[kOne] = 1;
    region.white({});
    EXPECT_EQ(srgb[kOne], 1) << "rebuilt for an unchanged white";
}

TEST(ToneTable, WithoutALockWhiteIsTheWhitestFinitePixel) {
    Region region;
    region.set(0, 0, {kHalf, kHalf, kHalf});
    region.set(1, 0, {kInfinity, kInfinity, kNotANumber});
    region.set(2, 0, {kNegative, kNegative, kNegative});
    region.set(3, 0, {kFive, kFive, kHalf});
    EXPECT_EQ(region.white({}), kOne);

    // The negative green does not hold this pixel back: as a plain number its code 0xAE66 is above
    // 0x4500, so the smallest of the three codes is still that of 5.0.
    region.set(15, 3, {kFive, kNegative, kFive});
    EXPECT_EQ(region.white({}), kFive);
}

TEST(ToneTable, WithALockWhiteIsTheFindersDespiteOutliers) {
    Region region;
    region.set(0, 0, {kFive, kFive, kFive});
    // Sorted by code, the fourth of these eight is 0x4000, which is 2.0. Zero, infinity and the
    // negative value end up at the edges of the order.
    region.set_finder({kInfinity, 0, kFive, kOne, kTwo, kFive, kHalf, kNegative});
    EXPECT_EQ(region.white(kCorner), kTwo);
    EXPECT_EQ(region.white(StripLock{1, 0, 4}), kFive) << "the finder would not fit";

    for (const std::uint16_t no_white : {std::uint16_t{0}, kNegative}) {
        region.set_finder({no_white, no_white, no_white, no_white, no_white, kOne, kOne, kOne});
        EXPECT_EQ(region.white(kCorner), kFive);
    }

    // Here the fourth code is 0x7E00, so the white is not a number, and the table built from it
    // maps 5.0 to 0.
    region.set_finder({kOne, kOne, kOne, kNotANumber, kNegative, kNegative, kNegative, kNegative});
    EXPECT_EQ(region.white(kCorner), kNotANumber);
    EXPECT_EQ(region.tone.srgb[kFive], 0);
}

}  // namespace
}  // namespace qvn::strip::hdr
