#pragma once

#include <memory>

#include "base/result.h"
#include "capture/settings.h"
#include "os/screen/screen.h"
#include "strip/decoder.h"

namespace qvn::capture {

/// Brings one small rectangle of a monitor to the decoder: the search box at first, and just the
/// strip once that is found.
class FrameReader {
public:
    /// Duplicates the monitor that shows the search box, with a staging texture that has room for
    /// any rectangle that narrowing can ask for.
    static Result<FrameReader> open(os::Screen& screen, const CaptureSettings& settings);

    Result<os::Acquired> acquire_frame();

    /// Runs one decode step on the frame just copied, in place.
    Result<strip::DecodeOutcome> map_and_decode(strip::DecoderState& decoder);

    /// Fits the rectangle to the strip and its bulk rows, as far as the monitor and the bounds
    /// reach, and moves `lock` along so that it names the same pixels of the screen.
    void narrow_box(strip::StripLock& lock);

    void widen_box() { copy_rect_ = settings_.search_box; }

private:
    FrameReader(const CaptureSettings& settings, std::unique_ptr<os::Duplication> duplication,
                os::Size texture_size);

    CaptureSettings settings_;
    std::unique_ptr<os::Duplication> duplication_;
    os::Size texture_size_;
    os::Rect copy_rect_;
};

}  // namespace qvn::capture
