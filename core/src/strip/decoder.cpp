/*
 * Turns one image into one outcome, with the same template serving SDR and HDR. A step keeps or
 * finds the lock, reads the main frame and then the bulk strip below it, and ends in a miss, a
 * rejection or an accepted frame. The state carries the lock, the last payload and the error run
 * from step to step, so the images of one strip must come in order with the same state. Bulk
 * frames leave through the state, not through the outcome.
 */
#include "strip/decoder.h"

#include "strip/fixed_cells.h"
#include "strip/search.h"

namespace qvn::strip::decoder {
namespace {

using image::Image;

/// After this many rejected frames in a row the strip may have moved, so it is searched for again.
constexpr std::uint32_t kMaxErrorRun = 10;

constexpr int kCellBytes = 3;

/// Fills `out` with the red, green and blue of the cells from (column, row) rightwards.
void read_cells(const Image auto image, StripLock lock, int column, int row,
                std::span<std::uint8_t> out) {
    // The end is tested once a cell, so the size of `out` must be a multiple of three.
    for (auto byte = out.begin(); byte != out.end(); ++column) {
        const Rgb color = image::cell_at(image, lock, column, row);
        *byte++ = color.r;
        *byte++ = color.g;
        *byte++ = color.b;
    }
}

std::optional<StripLock> search_in(DecoderState& state, const image::SdrImage& image) {
    return search(image, state.class_map);
}

/// The image reads the table that this rebuilds.
std::optional<StripLock> search_in(DecoderState& state, const hdr::HdrImage& image) {
    return search(image.view, *state.tone, state.class_map);
}

/// Keeps the lock while it holds and searches otherwise. Returns whether there is one now.
bool find_strip(DecoderState& state, const Image auto& image) {
    if (state.lock) {
        if (fixed_cells_match(image, *state.lock)) return true;
        // A lost lock falls through to a search of this same image, so a strip that has merely
        // moved costs no frame.
        ++state.counters.lock_lost;
    }
    ++state.counters.searches;
    state.lock = search_in(state, image);
    return state.lock.has_value();
}

Result<StripPayload, FrameError> read_main_frame(const Image auto& image, StripLock lock) {
    // Returns at once when the fixed cells are off, before any payload cell is read.
    TRY(fixed_cells_exact(sample_fixed_cells(image, lock)));
    MainFrameBytes bytes;
    read_cells(image, lock, kFixedCells, 0, bytes);
    return wire::parse_frame(bytes);
}

bool shows_bulk_strip(const Image auto& image, StripLock lock) {
    if (!image::holds(image.view, lock, kBulkColumns, 1 + kBulkRows)) return false;
    const Rgb first = image::cell_at(image, lock, 0, 1);
    return first.r == wire::kBulkMagic && first.g == wire::kBulkVersion;
}

void read_bulk_frame(DecoderState& state, const Image auto& image, StripLock lock) {
    constexpr int kRowBytes = kBulkColumns * kCellBytes;
    BulkFrameBytes bytes;
    for (int row = 0; row < kBulkRows; ++row) {
        read_cells(image, lock, 0, 1 + row, std::span(bytes).subspan(row * kRowBytes, kRowBytes));
    }
    // Bytes that fail to parse are remembered as well, so a bad bulk frame that stays on screen is
    // counted once and not on every image.
    if (bytes == state.bulk_buffer) return;
    state.bulk_buffer = bytes;

    if (const auto frame = wire::parse_bulk_frame(bytes)) {
        ++state.counters.bulk_frames;
        state.bulk = *frame;
    } else {
        ++state.counters.bulk_errors;
    }
}

void count_error(DecoderCounters& counters, FrameError error) {
    using enum FrameError::Kind;
    switch (error.kind) {
    case Magic: ++counters.magic_errors; break;
    case Version: ++counters.version_errors; break;
    case Length: ++counters.length_errors; break;
    case Crc: ++counters.crc_fail; break;
    case ColorSwapped: ++counters.color_swapped; break;
    case ColorShift:
        ++counters.color_shift;
        counters.last_color_error = static_cast<std::uint8_t>(error.detail);
        break;
    }
}

DecodeOutcome miss(DecoderState& state) {
    ++state.counters.not_found;
    // Frames shown while the strip was away can't be counted, so the next new frame becomes a
    // restart. A repeat of the last payload leaves this set.
    state.relock = true;
    state.error_run = 0;
    return NoStrip{};
}

DecodeOutcome reject(DecoderState& state, FrameError error) {
    count_error(state.counters, error);
    // Only an unbroken run counts: nine rejections and then an accepted frame start again from 0.
    // The tenth drops the lock, and the next image is searched.
    if (++state.error_run == kMaxErrorRun) {
        ++state.counters.lock_dropped;
        state.lock.reset();
        state.error_run = 0;
    }
    return error;
}

DecodeOutcome accept(DecoderState& state, const StripPayload& payload) {
    state.error_run = 0;
    if (state.last == payload) {
        ++state.counters.same_frames;
        return SameFrame{};
    }
    // A changed payload under an unchanged number also restarts, as the subtraction below would
    // make 255 missed frames of it.
    const bool restart = !state.last || state.relock || state.last->seq == payload.seq;
    // The cast wraps the difference at 256: after 250, a frame numbered 3 gives a gap of 8, for
    // 251 to 255 and 0 to 2.
    const auto gap = static_cast<std::uint8_t>(restart ? 0 : payload.seq - state.last->seq - 1);
    state.last = payload;
    state.relock = false;
    ++state.counters.new_frames;
    state.counters.gap_total += gap;
    return NewFrame{payload, gap, restart};
}

DecodeOutcome decode(DecoderState& state, const Image auto& image) {
    ++state.counters.frames;
    if (!find_strip(state, image)) return miss(state);

    const StripLock lock = *state.lock;
    const auto payload = read_main_frame(image, lock);
    if (!payload) return reject(state, payload.error());
    // This comes before the main frame is compared with the last, so bulk data is read even while
    // the main frame stands still.
    if (shows_bulk_strip(image, lock)) read_bulk_frame(state, image, lock);
    return accept(state, *payload);
}

}  // namespace

DecodeOutcome decode_sdr_frame(DecoderState& state, const SdrView& view) {
    return decode(state, image::SdrImage{view});
}

DecodeOutcome decode_hdr_frame(DecoderState& state, const HdrView& view) {
    if (!state.tone) state.tone.emplace();
    // The table has to be brought up to date before the decode, which reads the colours through
    // it. The lock passed is the one left by the step before, if any.
    hdr::update_table(*state.tone, view, state.lock);
    return decode(state, hdr::HdrImage{view, state.tone->srgb});
}

}  // namespace qvn::strip::decoder
