#include "capture/session.h"

#include <utility>
#include <variant>

namespace qvn::capture {

Result<CaptureSession> CaptureSession::open(os::Screen& screen, os::ThreadClock& clock,
                                            const CaptureSettings& settings,
                                            strip::StreamState stream) {
    auto reader = TRY(FrameReader::open(screen, settings));
    auto pacer = TRY(Pacer::create(clock, settings.found_fps));
    return CaptureSession(screen, settings, std::move(reader), std::move(pacer), std::move(stream));
}

CaptureSession::CaptureSession(os::Screen& screen, const CaptureSettings& settings,
                               FrameReader reader, Pacer pacer, strip::StreamState stream)
    : screen_(&screen),
      settings_(settings),
      reader_(std::move(reader)),
      pacer_(std::move(pacer)),
      stream_(std::move(stream)) {}

Result<std::optional<strip::DecodeOutcome>> CaptureSession::tick() {
    const Instant now = pacer_.wait_next();
    if (settings_.window && screen_->is_minimised(*settings_.window)) {
        pacer_.set_rate(settings_.minimised_fps);
        return std::nullopt;
    }

    const os::Acquired acquired = TRY(reader_->acquire_frame());
    if (acquired == os::Acquired::access_lost) TRY(regain_access());
    if (acquired != os::Acquired::copied) return std::nullopt;

    const strip::DecodeOutcome outcome = TRY(reader_->map_and_decode(decoder_));
    reassemble(outcome, now);
    follow_strip(outcome, now);
    return outcome;
}

/// The monitor may have changed its size or its format, but half-received transfers stay good.
Result<void> CaptureSession::regain_access() {
    // Windows can refuse a new duplication of a monitor while the old one is still held.
    reader_.reset();
    reader_ = TRY(FrameReader::open(*screen_, settings_));
    decoder_ = {};
    return {};
}

void CaptureSession::reassemble(const strip::DecodeOutcome& outcome, Instant now) {
    strip::stream::note_frame(stream_, outcome, now);
    if (!decoder_.bulk) return;
    strip::stream::push_bulk_frame(stream_, *decoder_.bulk, now);
    decoder_.bulk.reset();
}

void CaptureSession::follow_strip(const strip::DecodeOutcome& outcome, Instant now) {
    if (std::holds_alternative<strip::FrameError>(outcome)) return;

    if (std::holds_alternative<strip::NoStrip>(outcome)) {
        reader_->widen_box();
        const bool lingering = last_found_ && now - *last_found_ <= settings_.linger;
        if (!lingering) pacer_.set_rate(settings_.search_fps);
        return;
    }

    last_found_ = now;
    pacer_.set_rate(settings_.found_fps);
    // Every time, not only the first: a strip that shifts a few pixels is found again inside the
    // narrow box, and would stay live with its bulk rows hanging out of it.
    if (decoder_.lock) reader_->narrow_box(*decoder_.lock);
}

}  // namespace qvn::capture
