/*
 * Paints synthetic strips, turns them into SDR or HDR pixels and checks what the decoder makes of
 * them. Each step decodes one canvas against a state that lasts for the whole test, so the lock,
 * the last payload and the counters left by one step shape the outcome of the next. The order of
 * the steps therefore matters, and a test that wants a fresh search clears the lock or the state
 * first. The last tests check the sampling and the limits of single cells without a decoder state.
 */
#include "strip/decoder.h"

#include <functional>

#include "strip/fixed_cells.h"
#include "strip/painter/canvas.h"
#include "support/support.h"

namespace qvn::strip::decoder {
namespace {

using namespace painter;
using enum FrameError::Kind;

StripPayload payload(std::uint8_t seq) {
    return {.seq = seq, .addon = {.addon_build = 2, .server_time = 1'800'000'000}};
}

DecodeOutcome first_frame(std::uint8_t seq) {
    return NewFrame{.payload = payload(seq), .restart = true};
}

/// A chunk with every value that a channel can take.
BulkFrame chunk(std::uint16_t transfer) {
    BulkFrame frame{.transfer = transfer, .count = 1, .length = kChunkBytes};
    for (std::uint8_t next = 0; std::uint8_t& byte : frame.data) byte = next++;
    return frame;
}

Canvas screen() {
    return {512, 48};
}

/// Runs on an ordinary screen (a white of 0) and on HDR screens of several white levels.
class Decoder : public testing::TestWithParam<double> {
protected:
    DecodeOutcome step(const Canvas& canvas) {
        return GetParam() == 0 ? decode_sdr_frame(state, canvas.sdr().view())
                               : decode_hdr_frame(state, canvas.hdr(GetParam()).view());
    }

    DecoderState state;
};

INSTANTIATE_TEST_SUITE_P(Screens, Decoder, testing::Values(0, 1, 2.5, 6.03));

TEST_P(Decoder, ReadsEveryCellSizeAnywhereInAnyScenery) {
    for (int cell = kMinCellPixels; cell <= kMaxCellPixels; ++cell) {
        // Just large enough for the strip at 13, 6 with its bulk rows: cells of 4 pixels give 525
        // by 26, which is 13 + 128 * 4 by 6 + 5 * 4.
        const int width = 128 * cell + 13, height = 5 * cell + 6;
        for (const StripLock strip : {StripLock{0, 0, cell}, {1, 1, cell}, {13, 6, cell}}) {
            for (Canvas canvas : {Canvas(width, height, {}), Canvas(width, height, {255, 255, 255}),
                                  Canvas(width, height).scenery(cell)}) {
                SCOPED_TRACE(fmt::format("cell {} at {}, {}", cell, strip.x, strip.y));
                // A kept lock would be tried before a search, and a kept payload would turn the
                // repeat into a SameFrame. The tone is left alone because it is checked after the
                // loops.
                state.lock = {}, state.bulk = {}, state.bulk_buffer = {}, state.last = {};
                EXPECT_EQ(step(canvas.paint(payload(1), strip).paint(chunk(1), strip)),
                          first_frame(1));
                EXPECT_EQ(state.lock, strip);
                EXPECT_EQ(state.bulk, chunk(1));
            }
        }
    }
    EXPECT_EQ(state.tone.has_value(), GetParam() != 0);
}

TEST_P(Decoder, AllowsEdgesThatAScaledWindowMovedOrBlurredByAPixel) {
    constexpr StripLock kStrip{16, 12, 8};
    constexpr int kTop = kStrip.y, kBottom = kStrip.y + kStrip.cell;
    // The first white cell is the second fixed cell. It covers columns 24 to 31, so this is column
    // 32, the first one past it.
    constexpr int kFirstWhiteEnd = kStrip.x + 2 * kStrip.cell;
    constexpr Rgb kWhite{255, 255, 255}, kBlack{};
    const auto paint_column = [](Canvas& canvas, int x, Rgb color) {
        for (int y = kTop; y < kBottom; ++y) canvas.at(x, y) = color;
    };
    const auto mean = [](Rgb a, Rgb b) {
        const auto half = [](int a, int b) { return static_cast<std::uint8_t>((a + b) / 2); };
        return Rgb{half(a.r, b.r), half(a.g, b.g), half(a.b, b.b)};
    };
    /// Copies the rows of the fixed cells from `from` to the rows `top` to `bottom`.
    const auto fixed_rows = [](Canvas& canvas, int from, int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = kStrip.x; x < kStrip.x + kFixedCells * kStrip.cell; ++x) {
                canvas.at(x, y) = canvas.at(x, from);
            }
        }
    };

    const struct {
        std::string_view name;
        std::function<void(Canvas&)> change;
        std::optional<StripLock> lock;
    } cases[] = {
        {"the first white cell a pixel wider",
         [&](Canvas& canvas) { paint_column(canvas, kFirstWhiteEnd, kWhite); }, kStrip},
        {"the first white cell a pixel narrower",
         [&](Canvas& canvas) { paint_column(canvas, kFirstWhiteEnd - 1, kBlack); }, kStrip},
        {"the first white cell two pixels wider",
         [&](Canvas& canvas) {
             for (const int x : {kFirstWhiteEnd, kFirstWhiteEnd + 1}) {
                 paint_column(canvas, x, kWhite);
             }
         },
         std::nullopt},
        {"the first white cell two pixels narrower",
         [&](Canvas& canvas) {
             for (const int x : {kFirstWhiteEnd - 2, kFirstWhiteEnd - 1}) {
                 paint_column(canvas, x, kBlack);
             }
         },
         std::nullopt},
        {"every edge blurred",
         [&](Canvas& canvas) {
             // The first column of each cell becomes the mean of its two neighbours. Those are
             // never blurred columns themselves, so the order of the cells has no effect.
             for (int k = 1; k < kMainCells; ++k) {
                 const int x = kStrip.x + k * kStrip.cell;
                 for (int y = kTop; y < kBottom; ++y) {
                     canvas.at(x, y) = mean(canvas.at(x - 1, y), canvas.at(x + 1, y));
                 }
             }
             for (int x = kStrip.x; x < kStrip.x + kMainCells * kStrip.cell; ++x) {
                 for (const int y : {kTop, kBottom - 1}) {
                     canvas.at(x, y) = mean(canvas.at(x, y - 1), canvas.at(x, y + 1));
                 }
             }
         },
         kStrip},
        {"the fixed cells a pixel higher",
         [&](Canvas& canvas) { fixed_rows(canvas, kTop, kTop - 1, kTop); },
         StripLock{kStrip.x, kTop - 1, kStrip.cell}},
        // Their top is out of the walk's reach, which ends where the data cells can still be read.
        {"the fixed cells a cell higher and three pixels shorter",
         [&](Canvas& canvas) {
             // The fixed cells first spread up to row 4, then lose rows 17 to 19 to the background
             // copied from row 0. They now stand on rows 4 to 16, while the data cells stay on
             // rows 12 to 19. The lock is expected at row 9, not at row 4.
             fixed_rows(canvas, kTop, kTop - kStrip.cell, kTop);
             fixed_rows(canvas, 0, kBottom - 3, kBottom);
         },
         StripLock{kStrip.x, kTop - 3, kStrip.cell}},
    };
    for (const auto& [name, change, lock] : cases) {
        SCOPED_TRACE(name);
        Canvas canvas = Canvas(260, 28).paint(payload(1), kStrip);
        change(canvas);
        // Makes each case a search from nothing, since a lock left by the case before could hide a
        // failed one.
        state = {};
        EXPECT_EQ(step(canvas), lock ? first_frame(1) : DecodeOutcome(NoStrip{}));
        EXPECT_EQ(state.lock, lock);
    }
}

TEST_P(Decoder, ReadsOnlyWhatFitsTheRegion) {
    // With cells of 4 pixels the main strip needs 28 * 4 = 112 by 4 pixels, and the bulk rows need
    // 128 * 4 = 512 by 5 * 4 = 20. Apart from the empty canvas, the sizes below meet the first
    // limit exactly or miss one of them by a pixel.
    const auto cut_to = [](int width, int height) {
        return Canvas(width, height).paint(payload(1)).paint(chunk(1));
    };
    EXPECT_EQ(step(cut_to(112, 4)), first_frame(1));
    for (const Canvas& canvas : {cut_to(511, 20), cut_to(512, 19)}) {
        EXPECT_EQ(step(canvas), DecodeOutcome(SameFrame{}));
        EXPECT_FALSE(state.bulk);
    }
    for (const Canvas& canvas : {cut_to(111, 4), cut_to(112, 3), cut_to(0, 0)}) {
        EXPECT_EQ(step(canvas), DecodeOutcome(NoStrip{}));
    }

    // Such a lock has to be given up before a pixel is read through it. The same step then finds
    // the strip in the corner.
    state.lock = StripLock{-8, -8, 4};
    step(cut_to(112, 4));
    EXPECT_EQ(state.lock, kCorner) << "a lock that was moved off the region";
}

TEST_P(Decoder, PassesOverAnotherAddonsStripAboveOurs) {
    MainFrameBytes foreign = frame_bytes(payload(7));
    // The first byte is the magic, 0x46 in our frames. The fixed cells still match, so this value
    // alone tells the strips apart in the search.
    foreign[0] = 0x57;
    Canvas canvas = screen().paint(foreign).paint(chunk(7));
    EXPECT_EQ(step(canvas), DecodeOutcome(NoStrip{}));

    // The foreign strip and its bulk rows end above row 20, so nothing overlaps. No bulk rows are
    // painted under this strip, so a bulk frame in the state could only be the foreign one.
    const StripLock lowered{0, 24, 4};
    EXPECT_EQ(step(canvas.paint(payload(1), lowered)), first_frame(1));
    EXPECT_EQ(state.lock, lowered);
    EXPECT_FALSE(state.bulk);
}

TEST_P(Decoder, PrefersTheSmallestThenTheTopmostThenTheLeftmostStrip) {
    Canvas canvas = screen();
    // The strips pile up on one canvas, and each new one beats those before it by a single
    // criterion: a smaller cell, a higher top, a lesser x. Without the reset the old lock would
    // simply hold.
    for (const StripLock better : {StripLock{0, 0, 5}, {0, 30, 4}, {300, 20, 4}, {150, 20, 4}}) {
        state.lock.reset();
        step(canvas.paint(payload(1), better));
        EXPECT_EQ(state.lock, better);
    }
}

TEST_P(Decoder, CountsMissedFramesUnlessTheSequenceRestarted) {
    const auto frame = [](std::uint8_t seq, std::uint8_t gap) -> DecodeOutcome {
        return NewFrame{.payload = payload(seq), .gap = gap};
    };
    EXPECT_EQ(step(screen().paint(payload(249))), first_frame(249));
    EXPECT_EQ(step(screen().paint(payload(249))), DecodeOutcome(SameFrame{}));
    EXPECT_EQ(step(screen().paint(payload(250))), frame(250, 0));
    // The sequence number is a byte: from 250 to 3 is 9 steps modulo 256, so 8 frames were missed.
    EXPECT_EQ(step(screen().paint(payload(3))), frame(3, 8));
    const Canvas moved = Canvas(512, 48, {255, 255, 255}).paint(payload(5), {40, 9, 3});
    EXPECT_EQ(step(moved), frame(5, 1)) << "found again in the same step";

    EXPECT_EQ(step(screen()), DecodeOutcome(NoStrip{}));
    EXPECT_FALSE(state.lock);
    // Losing the strip clears the lock but not the last payload, so frame 5 is still recognised.
    EXPECT_EQ(step(screen().paint(payload(5))), DecodeOutcome(SameFrame{}));
    // The strip was gone for a step, so the next new frame counts as a restart, and 6 to 9 are not
    // counted as missed.
    EXPECT_EQ(step(screen().paint(payload(10))), first_frame(10));

    // The same number with other content is no repeat, so it is taken for a restart too.
    StripPayload changed = payload(10);
    changed.addon.reserved = 1;
    EXPECT_EQ(step(screen().paint(changed)), DecodeOutcome(NewFrame{changed, 0, true}));

    // The lock is lost on the moved strip and on the empty screen. Searches run on the first step,
    // on those two and on the step after the empty screen. The gaps are 8 and 1; restarts add
    // nothing.
    const DecoderCounters expected{.frames = 9,
                                   .new_frames = 6,
                                   .same_frames = 2,
                                   .not_found = 1,
                                   .lock_lost = 2,
                                   .searches = 4,
                                   .gap_total = 9};
    EXPECT_EQ(state.counters, expected);
}

TEST_P(Decoder, RejectsAlteredColoursAndLetsGoAfterTenInARow) {
    const Canvas good = screen().paint(payload(1)).paint(chunk(1));
    Canvas shifted = good, swapped = good;
    // Still close enough to pass for the fixed cells, but no longer exact. The green of cell 6 is
    // 3 below its red and blue, and 3 is the error expected below.
    shifted.cell(kCorner, 4, 0, {0x41, 0x41, 0x41}).cell(kCorner, 6, 0, {0xC0, 0xBD, 0xC0});
    // The swap moves the sequence number, the third byte of the frame, to where the magic was.
    for (Rgb& pixel : swapped.pixels()) std::swap(pixel.r, pixel.b);

    EXPECT_EQ(step(swapped), DecodeOutcome(NoStrip{})) << "the magic is looked for in red";
    step(screen().paint(payload(1)));
    EXPECT_EQ(step(swapped), DecodeOutcome(FrameError{ColorSwapped}));
    step(shifted);
    EXPECT_FALSE(state.bulk);

    // An intact frame ends the run of two errors. Without it the lock would go at the eighth error
    // of the loop.
    step(good);
    // The tenth error drops the lock. The eleventh step has to search, and it locks on again
    // although the colours are still off.
    for (int errors = 1; errors <= 11; ++errors) {
        EXPECT_EQ(step(shifted), DecodeOutcome(FrameError{ColorShift, 3}));
        EXPECT_EQ(state.lock.has_value(), errors != 10);
    }

    const DecoderCounters expected{.frames = 16,
                                   .new_frames = 1,
                                   .same_frames = 1,
                                   .not_found = 1,
                                   .searches = 3,
                                   .lock_dropped = 1,
                                   .color_shift = 12,
                                   .color_swapped = 1,
                                   .bulk_frames = 1,
                                   .last_color_error = 3};
    EXPECT_EQ(state.counters, expected);
}

TEST_P(Decoder, CountsEachKindOfBrokenFrame) {
    step(screen().paint(payload(1)));
    // Offset 0 is the magic, 1 the version and 4 the low byte of the length; 9, 30 and 57 lie in
    // the payload and 59 in the checksum. A change to the first three spoils the checksum as well,
    // so the counts hold only while those fields are checked before it. The ten errors are just
    // enough to drop the lock, and no later step searches again.
    for (const int offset : {0, 1, 1, 4, 4, 4, 9, 30, 57, 59}) {
        MainFrameBytes broken = frame_bytes(payload(2));
        broken[offset] ^= 0x10;
        EXPECT_TRUE(std::holds_alternative<FrameError>(step(screen().paint(broken))));
    }
    const DecoderCounters expected{.frames = 11,
                                   .new_frames = 1,
                                   .searches = 1,
                                   .lock_dropped = 1,
                                   .magic_errors = 1,
                                   .version_errors = 2,
                                   .length_errors = 3,
                                   .crc_fail = 4};
    EXPECT_EQ(state.counters, expected);
}

TEST_P(Decoder, HandsOnEachIntactBulkFrameOnce) {
    Canvas canvas = screen().paint(payload(1)).paint(chunk(1));
    step(canvas);
    EXPECT_EQ(std::exchange(state.bulk, {}), chunk(1));
    step(canvas);
    EXPECT_FALSE(state.bulk);

    step(canvas.paint(chunk(2)));
    // This is cell 2 * 128 + 100 = 356 of the bulk frame, in the midst of its data. The checksum
    // fails, the chunk already handed on stays, and the same broken frame seen twice counts as one
    // error.
    canvas.cell(kCorner, 100, 3, {1, 1, 1});
    step(canvas);
    step(canvas);
    EXPECT_EQ(state.bulk, chunk(2));
    EXPECT_EQ(state.counters.bulk_frames, 2U);
    EXPECT_EQ(state.counters.bulk_errors, 1U);
}

TEST(HdrDecoder, ALockedStripFollowsItsOwnWhiteNotTheScenes) {
    DecoderState state;
    decode_hdr_frame(state, screen().paint(payload(1)).hdr(2).view());

    auto pixels = screen().paint(payload(2)).hdr(3);
    // These four elements are the bottom right pixel. A white taken from the scene would be 10.0
    // instead of 3.0 and darken the colours of the strip.
    std::fill_n(pixels.elements.rbegin(), 4, 0x4900);  // A highlight of 10.0.
    EXPECT_EQ(decode_hdr_frame(state, pixels.view()), DecodeOutcome(NewFrame{payload(2)}));
}

TEST(HdrDecoder, FindsTheStripBesideAPixelBrighterThanItsWhite) {
    for (const double white : {1.0, 6.03}) {
        // 1.5, 10, 200 and the largest finite level.
        for (const std::uint16_t highlight :
             std::array<std::uint16_t, 4>{0x3E00, 0x4900, 0x5A40, 0x7BFF}) {
            SCOPED_TRACE(fmt::format("white {}, highlight {:#x}", white, highlight));
            auto pixels = screen().paint(payload(1)).hdr(white);
            // A pixel has four elements, so this sets the red, green and blue of column 150 in row
            // 1. The strip ends before column 112.
            std::fill_n(pixels.elements.begin() + 4 * (512 + 150), 3, highlight);
            const std::uint16_t strip_white = pixels.elements[4 * (512 + 5) + 1];

            DecoderState state;
            EXPECT_EQ(decode_hdr_frame(state, pixels.view()), first_frame(1));
            EXPECT_EQ(state.lock, kCorner);
            EXPECT_EQ(state.tone->white, strip_white);
            EXPECT_EQ(decode_hdr_frame(state, pixels.view()), DecodeOutcome(SameFrame{}));
        }
    }
}

TEST(Cells, AreTheMedianOfTheirCentreInAViewWithPaddedRows) {
    Canvas canvas(9, 4, {255, 255, 255});
    canvas.at(1, 1) = {0, 10, 7};
    canvas.at(2, 1) = {20, 10, 7};
    canvas.at(1, 2) = {31, 200, 7};
    canvas.at(2, 2) = {255, 10, 8};
    const auto pixels = canvas.sdr();
    image::SdrImage image{pixels.view()};
    // The view is now 4 pixels wide while its rows stay 9 pixels apart, so the start of a row must
    // not be worked out from the width.
    image.view.width = 4;

    // The reds of the four centre pixels are 0, 20, 31 and 255; the middle two average 25.5, which
    // rounds up to 26. Each channel has its own median.
    EXPECT_EQ(image::sample_cell(image, 0, 0, 4), (Rgb{26, 10, 7}));
    EXPECT_EQ(image::sample_cell(image, 0, 1, 3), (Rgb{31, 200, 7}));
}

TEST(Cells, FixedOnesStayPlausibleUpToTheirLimits) {
    // Black cells may rise to 56, white may fall to 200, and cell 5 may stray 56 from 128. Cell 7
    // needs red and blue 16 apart, in either direction, so that swapped colours still pass here
    // and can be reported as swapped.
    const struct {
        int cell;
        Rgb last_plausible, first_implausible;
    } limits[] = {
        {0, {0, 56, 0}, {0, 57, 0}},           {2, {56, 0, 0}, {57, 0, 0}},
        {1, {255, 255, 200}, {255, 255, 199}}, {5, {72, 128, 128}, {71, 128, 128}},
        {5, {128, 184, 128}, {128, 185, 128}}, {7, {136, 128, 120}, {135, 128, 120}},
        {7, {120, 128, 136}, {121, 128, 136}},
    };
    for (const auto& [cell, plausible, implausible] : limits) {
        FixedCells cells = kFixedColors;
        cells[cell] = plausible;
        EXPECT_TRUE(fixed_cells_plausible(cells)) << cell;
        cells[cell] = implausible;
        EXPECT_FALSE(fixed_cells_plausible(cells)) << cell;
    }

    // A black of 100 is far above the 56 allowed before, yet it passes when the white lies 50
    // higher and the greys rise in between. A difference of 49 is too little.
    const auto washed_out = [](std::uint8_t black, std::uint8_t white) {
        const auto grey = [](std::uint8_t level) { return Rgb{level, level, level}; };
        return fixed_cells_plausible({grey(black), grey(white), grey(black), grey(white), grey(115),
                                      grey(125), grey(135), kFixedColors[7]});
    };
    EXPECT_TRUE(washed_out(100, 150));
    EXPECT_FALSE(washed_out(101, 150));
    EXPECT_FALSE(washed_out(100, 149));
}

}  // namespace
}  // namespace qvn::strip::decoder
