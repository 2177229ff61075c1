// Images of any size in both formats, with strips that are cut off, painted over and scribbled on,
// and locks that were moved anywhere: a step reads nothing outside its region.

#include <fuzzer/FuzzedDataProvider.h>

#include "base/panic.h"
#include "strip/decoder.h"
#include "strip/painter/canvas.h"

namespace qvn::strip {
namespace {

using namespace painter;

// Negative positions put part of a strip outside the image, while the cell size keeps to its
// permitted range.
StripLock any_place(FuzzedDataProvider& input) {
    return {.x = input.ConsumeIntegralInRange(-8, 40),
            .y = input.ConsumeIntegralInRange(-4, 12),
            .cell = input.ConsumeIntegralInRange(kMinCellPixels, kMaxCellPixels)};
}

Canvas any_canvas(FuzzedDataProvider& input) {
    const auto byte = [&] { return input.ConsumeIntegral<std::uint8_t>(); };
    // Either side may be zero, which gives an image without pixels. Values in braces are drawn
    // from left to right, so the same input builds the same image again.
    Canvas canvas{input.ConsumeIntegralInRange(0, 400),
                  input.ConsumeIntegralInRange(0, 20),
                  {byte(), byte(), byte()}};
    // Once the input is used up, the provider returns the lowest value of a range, so this loop
    // and the next one stay short.
    for (int strips = input.ConsumeIntegralInRange(0, 2); strips > 0; --strips) {
        const StripLock place = any_place(input);
        canvas.paint(StripPayload{.seq = byte()}, place);
        canvas.paint(BulkFrame{.index = byte(), .count = byte(), .length = byte()}, place);
    }
    for (int blots = input.ConsumeIntegralInRange(0, 7); blots > 0; --blots) {
        const StripLock place = any_place(input);
        const int column = byte() % kMainCells;
        canvas.cell(place, column, 0, {byte(), byte(), byte()});
    }
    return canvas;
}

/// Overwrites a stretch with raw input, which in HDR brings negative and infinite values.
template <class Element>
Pixels<Element> scribble(FuzzedDataProvider& input, Pixels<Element> pixels) {
    auto& elements = pixels.elements;
    const auto first = input.ConsumeIntegralInRange<std::size_t>(0, elements.size());
    // At most 255 elements change, and none past the end: with 100 elements and a start at 90, a
    // length of 255 ends at 100.
    const auto last = std::min(first + input.ConsumeIntegral<std::uint8_t>(), elements.size());
    for (auto i = first; i < last; ++i) elements[i] = input.ConsumeIntegral<Element>();
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The state outlives each step, so a lock found in one image is tried on the next, which may
    // be smaller or empty.
    DecoderState state;
    const bool hdr = input.ConsumeBool();
    for (int steps = 0; steps < 3 && input.remaining_bytes() > 0; ++steps) {
        const Canvas canvas = any_canvas(input);
        if (input.ConsumeBool()) state.lock = any_place(input);
        const DecodeOutcome outcome =
            hdr ? decoder::decode_hdr_frame(state, scribble(input, canvas.hdr()).view())
                : decoder::decode_sdr_frame(state, scribble(input, canvas.sdr()).view());
        // `NoStrip` has to go with an empty lock, and every other outcome with a lock. The two
        // sides are equal exactly when that is broken.
        if (std::holds_alternative<NoStrip>(outcome) == state.lock.has_value()) {
            panic("the lock contradicts the outcome");
        }
    }
    return 0;
}

}  // namespace qvn::strip
