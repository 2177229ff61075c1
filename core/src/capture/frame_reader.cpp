/*
 * Copies a rectangle of one monitor into a staging texture and runs the decoder on its mapped
 * pixels. Opening fixes the monitor and the texture's size; after that only the copied rectangle
 * changes, between the search box and a tight fit round the strip. A frame is acquired first, then
 * mapped and decoded, and narrowing uses the lock that decoding left, which is relative to the
 * rectangle just copied.
 */
#include "capture/frame_reader.h"

#include <algorithm>
#include <utility>

#include "base/scope_exit.h"
#include "os/com_error.h"

namespace qvn::capture {
namespace {

using os::Rect;
using os::Size;

/// The main strip and the bulk rows under it, with a margin all round.
Rect strip_rect(std::int32_t left, std::int32_t top, int cell, std::int32_t margin) {
    return {left - margin, top - margin, left + strip::kBulkColumns * cell + margin,
            top + (1 + strip::kBulkRows) * cell + margin};
}

// Sized for the largest cell, since the real one is unknown until a strip is found. Each side is
// cut to the monitor but is at least the search box's.
Size staging_size(const CaptureSettings& settings, Size output) {
    const Size box = settings.search_box.size();
    const Size wanted =
        strip_rect(0, 0, strip::kMaxCellPixels, std::max(settings.margin, 0)).size();
    return {std::max(box.width, std::min(output.width, wanted.width)),
            std::max(box.height, std::min(output.height, wanted.height))};
}

template <class Element>
strip::FrameView<Element> view_of(const os::MappedTexture& texture, Size size) {
    // The pitch arrives in bytes and the view counts elements, so it is halved for 16-bit ones.
    const std::size_t pitch = texture.pitch_bytes / sizeof(Element);
    return {
        .pixels = {static_cast<const Element*>(texture.pixels), pitch * size.height},
        .width = static_cast<int>(size.width),
        .height = static_cast<int>(size.height),
        .pitch = pitch,
    };
}

}  // namespace

Result<FrameReader> FrameReader::open(os::Screen& screen, const CaptureSettings& settings) {
    auto duplication = TRY(screen.open_duplication(settings.search_box, settings.mode));
    const Rect output = duplication->output_rect();
    if (settings.search_box.empty() || !output.holds(settings.search_box)) {
        return os::com_error(os::kInvalidArgument, "region is not on this output");
    }
    const Size texture_size = staging_size(settings, output.size());
    TRY(duplication->create_staging_texture(texture_size));
    return FrameReader(settings, std::move(duplication), texture_size);
}

FrameReader::FrameReader(const CaptureSettings& settings,
                         std::unique_ptr<os::Duplication> duplication, Size texture_size)
    : settings_(settings),
      duplication_(std::move(duplication)),
      texture_size_(texture_size),
      copy_rect_(settings.search_box) {}

Result<os::Acquired> FrameReader::acquire_frame() {
    return duplication_->acquire_frame(copy_rect_.relative_to(duplication_->output_rect()));
}

Result<strip::DecodeOutcome> FrameReader::map_and_decode(strip::DecoderState& decoder) {
    const os::MappedTexture texture = TRY(duplication_->map());
    // Unmaps on every return, but only after the decoder has finished reading the mapped memory.
    const ScopeExit unmap([this] { duplication_->unmap(); });
    const Size size = copy_rect_.size();
    if (duplication_->mode() == os::CaptureMode::Hdr) {
        return strip::decoder::decode_hdr_frame(decoder, view_of<std::uint16_t>(texture, size));
    }
    return strip::decoder::decode_sdr_frame(decoder, view_of<std::uint8_t>(texture, size));
}

void FrameReader::narrow_box(strip::StripLock& lock) {
    // Taken in screen coordinates before the rectangle moves.
    const std::int32_t x = copy_rect_.left + lock.x;
    const std::int32_t y = copy_rect_.top + lock.y;
    const Rect reach = settings_.bounds.joined(copy_rect_).clipped(duplication_->output_rect());
    const Rect narrow = strip_rect(x, y, lock.cell, settings_.margin).clipped(reach);
    // Leaving here changes neither the rectangle nor the lock, so the two still agree.
    if (narrow.empty() || !narrow.size().fits_in(texture_size_)) return;

    copy_rect_ = narrow;
    // With the old left edge at 100, `lock.x` 10 and margin 2, x is 110, the new edge 108 and
    // `lock.x` becomes 2.
    lock.x = x - narrow.left;
    lock.y = y - narrow.top;
}

}  // namespace qvn::capture
