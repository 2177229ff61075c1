#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "strip/hdr.h"
#include "strip/image.h"
#include "strip/payload.h"
#include "strip/wire.h"

namespace qvn::strip {

struct NoStrip {
    bool operator==(const NoStrip&) const = default;
};

/// The strip still shows the last new frame.
struct SameFrame {
    bool operator==(const SameFrame&) const = default;
};

struct NewFrame {
    StripPayload payload;
    std::uint8_t gap = 0;  ///< Frames missed since the last new one.
    bool restart = false;  ///< There is nothing to count the gap from, so it is 0.

    bool operator==(const NewFrame&) const = default;
};

/// What one image showed. A `FrameError` is a strip that was found but whose frame was rejected.
using DecodeOutcome = std::variant<NoStrip, FrameError, SameFrame, NewFrame>;

struct DecoderCounters {
    std::uint64_t frames = 0;
    std::uint64_t new_frames = 0;
    std::uint64_t same_frames = 0;
    std::uint64_t not_found = 0;
    std::uint64_t lock_lost = 0;  ///< The fixed cells were gone from a held lock.
    std::uint64_t searches = 0;
    std::uint64_t lock_dropped = 0;  ///< A lock gave nothing but errors.
    std::uint64_t color_shift = 0;
    std::uint64_t color_swapped = 0;
    std::uint64_t magic_errors = 0;
    std::uint64_t version_errors = 0;
    std::uint64_t length_errors = 0;
    std::uint64_t crc_fail = 0;
    std::uint64_t gap_total = 0;
    std::uint64_t bulk_frames = 0;
    std::uint64_t bulk_errors = 0;
    std::uint8_t last_color_error = 0;  ///< The deviation of the latest colour shift.

    bool operator==(const DecoderCounters&) const = default;
};

/// What the decoder carries from one image to the next.
struct DecoderState {
    /// In the region's coordinates: a caller that moves the region moves this too.
    std::optional<StripLock> lock;
    /// The latest bulk frame, for the caller to take after each step.
    std::optional<BulkFrame> bulk;
    /// Present from the first HDR image on.
    std::optional<ToneTable> tone;
    DecoderCounters counters;

    std::optional<StripPayload> last;  ///< Of the last new frame.
    bool relock = false;               ///< The strip went missing since then.
    std::uint32_t error_run = 0;
    BulkFrameBytes bulk_buffer{};         ///< The bulk strip as last read.
    std::vector<std::uint8_t> class_map;  ///< The search's scratch space.
};

namespace decoder {

/// One step: checks the lock or searches for the strip, reads the main frame, and then the bulk
/// strip when it shows something new. Nothing outside the view is read, whatever the lock's place.
DecodeOutcome decode_sdr_frame(DecoderState& state, const SdrView& view);

/// The same step, with every channel read through the tone table.
DecodeOutcome decode_hdr_frame(DecoderState& state, const HdrView& view);

}  // namespace decoder
}  // namespace qvn::strip
