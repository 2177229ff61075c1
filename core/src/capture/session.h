#pragma once

#include <optional>

#include "base/result.h"
#include "capture/frame_reader.h"
#include "capture/pacer.h"
#include "capture/settings.h"
#include "strip/decoder.h"
#include "strip/stream.h"

namespace qvn::capture {

/// Reads one place on the screen, at a pace that follows what is there.
class CaptureSession {
public:
    /// `screen` and `clock` must outlive the session. `stream` is what it starts from.
    static Result<CaptureSession> open(os::Screen& screen, os::ThreadClock& clock,
                                       const CaptureSettings& settings,
                                       strip::StreamState stream = {});

    /// Blocks until the next frame is due, and reads it. None when there was nothing to read: the
    /// screen is unchanged, the game is minimised, or access was lost and has been regained. After
    /// a failure the session may be looked at, but not ticked again.
    Result<std::optional<strip::DecodeOutcome>> tick();

    /// Frees the completed transfers, for when they have been decoded.
    void release_completed() { stream_.completed.clear(); }

    const CaptureSettings& settings() const { return settings_; }
    const strip::DecoderState& decoder() const { return decoder_; }
    const strip::StreamState& stream() const { return stream_; }

private:
    CaptureSession(os::Screen& screen, const CaptureSettings& settings, FrameReader reader,
                   Pacer pacer, strip::StreamState stream);

    Result<void> regain_access();
    void reassemble(const strip::DecodeOutcome& outcome, Instant now);
    void follow_strip(const strip::DecodeOutcome& outcome, Instant now);

    os::Screen* screen_;
    CaptureSettings settings_;
    std::optional<FrameReader> reader_;
    Pacer pacer_;
    strip::DecoderState decoder_;
    strip::StreamState stream_;
    std::optional<Instant> last_found_;
};

}  // namespace qvn::capture
