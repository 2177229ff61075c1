#include "strip/stream.h"

#include "strip/reassembly.h"

namespace qvn::strip::stream {
namespace {

constexpr std::size_t kMaxCompleted = 4;

}  // namespace

void note_frame(StreamState& state, const DecodeOutcome& outcome, Instant now) {
    // On every step, so that a count comes out in time even when the strip has gone meanwhile.
    end_minute(state.transfers.given_up, now);
    end_minute(state.streams.given_up, now);
    if (const auto* const frame = std::get_if<NewFrame>(&outcome)) {
        state.payload = frame->payload;
    } else if (!std::holds_alternative<SameFrame>(outcome)) {
        return;
    }
    if (state.payload) age_streams(state.streams, state.payload->addon.transfer, now);
    state.last_good = now;
}

void log_given_up(const StreamState& state, std::string_view why) {
    for (const PendingTransfer& transfer : state.transfers.pending) log_given_up(transfer, why);
    for (const OpenStream& stream : state.streams.open) log_given_up(stream, why);
    // These few are told whole, whatever the minute's count: the state goes, and its count with it.
    tell_untold(state.transfers.given_up);
    tell_untold(state.streams.given_up);
}

void push_bulk_frame(StreamState& state, const BulkFrame& frame, Instant now) {
    auto bytes = is_stream_frame(frame) ? push_fragment(state.streams, frame, now)
                                        : push_chunk(state.transfers, frame, now);
    if (!bytes) return;
    auto shared = std::make_shared<const Bytes>(std::move(*bytes));
    push_bounded(state.completed, {++state.serial, std::move(shared)}, kMaxCompleted);
}

}  // namespace qvn::strip::stream
