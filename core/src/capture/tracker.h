#pragma once

#include <cstdint>
#include <optional>

#include "base/time.h"
#include "capture/snapshot.h"
#include "strip/decoder.h"
#include "strip/stream.h"

namespace qvn::capture {

/// Turns what capture sessions read into snapshots. It outlives the sessions, and so does what they
/// received.
class Tracker {
public:
    /// A new session numbers its transfers from 1 again.
    void session_opened();

    void session_unavailable(const Error& reason);

    /// Brings the snapshot up to `now`, decoding each completed transfer once. `decoder` is null
    /// while no session is open.
    const CaptureSnapshot& step(const strip::StreamState& stream,
                                const strip::DecoderState* decoder, Instant now);

    /// Whether `stream` holds a completed transfer that no step has seen.
    bool is_behind(const strip::StreamState& stream) const { return stream.serial > last_serial_; }

private:
    void rate_strip(const strip::StreamState& stream, Instant now);
    void collect(const strip::StreamState& stream, Instant now);

    CaptureSnapshot current_;
    std::optional<Instant> addon_at_;  ///< The last step that found the strip live.
    std::uint64_t last_serial_ = 0;
};

}  // namespace qvn::capture
