#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "base/time.h"
#include "strip/bytes.h"
#include "strip/decoder.h"
#include "strip/stream_chunks.h"
#include "strip/stream_fragments.h"

namespace qvn::strip {

struct CompletedTransfer {
    std::uint64_t serial = 0;            ///< From 1.
    std::shared_ptr<const Bytes> bytes;  ///< They start with a `TransferKind`.
};

/// Everything that one capture session has received, and what it is still putting together.
struct StreamState {
    Transfers transfers;
    Streams streams;
    std::deque<CompletedTransfer> completed;  ///< The last four, oldest first.
    std::uint64_t serial = 0;                 ///< Of the last completed transfer.
    std::optional<StripPayload> payload;      ///< Of the newest main frame.
    std::optional<Instant> last_good;         ///< When a main frame was last accepted.
};

namespace stream {

/// Takes note of a decode step. Streams that the main strip no longer names are given up, and the
/// count of what was given up but not told whole comes out once its minute has ended.
void note_frame(StreamState& state, const DecodeOutcome& outcome, Instant now);

/// Says of each transfer and stream that `state` holds in part that it is given up, and how many
/// more were only counted, for when the state is dropped.
void log_given_up(const StreamState& state, std::string_view why);

/// Takes a parsed bulk frame; a transfer that it completes joins `completed`. Frames that repeat
/// or contradict earlier ones are no error of the call.
void push_bulk_frame(StreamState& state, const BulkFrame& frame, Instant now);

}  // namespace stream
}  // namespace qvn::strip
