// Any order of whole, altered and made-up frames, at any pace: the state stays within its bounds.
// Frames carry valid checksums, since a fuzzer would never get past those.

#include <fuzzer/FuzzedDataProvider.h>

#include "base/panic.h"
#include "strip/painter/encoder.h"
#include "strip/stream.h"

namespace qvn::strip {
namespace {

using namespace painter;

constexpr std::uint32_t kAt = 1;

BulkFrame any_frame(FuzzedDataProvider& input, std::uint16_t id) {
    const auto content = [&]() -> Bytes {
        const auto size = input.ConsumeIntegralInRange(0, 5000);
        // One bool fills the whole content, so a long transfer costs the fuzzer little input.
        // `kAt` is the same value that the stream frames below are given.
        return Writer().u8(7).u32(kAt).append(Bytes(size, input.ConsumeBool()));
    };
    // A turn yields a single frame, so a transfer becomes whole only over several turns with the
    // same id, and frames of different contents can meet under one id.
    const auto one_of = [&](const std::vector<BulkFrame>& frames) {
        return frames[input.ConsumeIntegral<std::uint8_t>() % frames.size()];
    };
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return one_of(chunk_frames(id, content()));
    case 1: return one_of(stream_frames(id, kAt, content()));
    case 2:
        return stream_frame(id, kAt, Writer().text(input.ConsumeRandomLengthString(20)).bytes());
    default:
        return {.transfer = id,
                .index = input.ConsumeIntegral<std::uint16_t>(),
                .count = input.ConsumeIntegral<std::uint16_t>(),
                .length = input.ConsumeIntegral<std::uint32_t>(),
                .data = {input.ConsumeIntegral<std::uint8_t>()}};
    }
}

void check_bounds(const StreamState& state, Instant now) {
    if (state.transfers.pending.size() > 4 || state.transfers.finished.size() > 16 ||
        state.streams.open.size() > 2 || state.streams.closed.size() > 16 ||
        state.completed.size() > 4) {
        panic("the state outgrew its bounds");
    }
    for (const auto progress : {stream::transfer_progress(state.transfers, now),
                                stream::stream_progress(state.streams, now)}) {
        // What has all its parts must have left the pending ones. A total of zero is let through,
        // since nothing can be missing from it.
        if (progress && progress->of > 0 && progress->held >= progress->of) {
            panic("a whole transfer is still pending");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    StreamState state;
    Instant now;
    while (input.remaining_bytes() > 0) {
        // Time stands still or moves forward, never back. Each turn draws input here, so the loop
        // ends.
        now += input.PickValueInArray<Duration>({0s, 100ms, 1s, 60s});
        // There are 21 ids but at most 16 finished transfers are kept, so an id can return after
        // it was forgotten.
        const auto id = input.ConsumeIntegralInRange<std::uint16_t>(0, 20);
        if (input.ConsumeBool()) {
            stream::note_frame(state, NewFrame{.payload = {.addon = {.transfer = id}}}, now);
        } else if (const auto frame = wire::parse_bulk_frame(frame_bytes(any_frame(input, id)))) {
            // The frame has been turned into bytes and parsed again, so only what the wire reader
            // accepts gets here.
            stream::push_bulk_frame(state, *frame, now);
        }
        check_bounds(state, now);
    }
    return 0;
}

}  // namespace qvn::strip
