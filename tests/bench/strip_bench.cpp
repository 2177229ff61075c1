#include <benchmark/benchmark.h>

#include "strip/book.h"
#include "strip/decoder.h"
#include "strip/painter/canvas.h"

namespace qvn::strip {
namespace {

using namespace painter;

struct Sdr {
    static auto capture(const Canvas& canvas) { return canvas.sdr(); }
    static constexpr auto decode = decoder::decode_sdr_frame;
};

struct Hdr {
    static auto capture(const Canvas& canvas) { return canvas.hdr(); }
    static constexpr auto decode = decoder::decode_hdr_frame;
};

/// The steady state of a transfer. The aim is 25 µs.
template <class Format>
void locked_step_with_new_bulk_frame(benchmark::State& run) {
    const auto frames = chunk_frames(1, encode(sample_book(1000)));
    const auto screen = [&](std::uint8_t i) {
        return Format::capture(Canvas(516, 24).paint(StripPayload{.seq = i}).paint(frames[i]));
    };
    const std::array screens = {screen(0), screen(1)};
    DecoderState state;
    for (std::size_t i = 0; auto _ : run) {
        benchmark::DoNotOptimize(Format::decode(state, screens[i++ % 2].view()));
    }
    if (state.counters.bulk_frames != state.counters.frames) run.SkipWithError("frames were lost");
}
BENCHMARK(locked_step_with_new_bulk_frame<Sdr>)->Unit(benchmark::kMicrosecond);
BENCHMARK(locked_step_with_new_bulk_frame<Hdr>)->Unit(benchmark::kMicrosecond);

/// The whole search box, in noise that matches the finder at one place in 81. The aim is 500 µs.
template <class Format>
void failed_search(benchmark::State& run) {
    const auto screen = Format::capture(Canvas(512, 64).scenery(1));
    DecoderState state;
    Format::decode(state, screen.view());
    for (auto _ : run) benchmark::DoNotOptimize(Format::decode(state, screen.view()));
    if (state.lock) run.SkipWithError("a strip was found");
}
BENCHMARK(failed_search<Sdr>)->Unit(benchmark::kMicrosecond);
BENCHMARK(failed_search<Hdr>)->Unit(benchmark::kMicrosecond);

/// One bid row for each entry. The aim is 50 ms for 200,000.
void decode_book(benchmark::State& run, Bytes (*encoding)(const DecodedBook&)) {
    const Bytes bytes = encoding(sample_book(static_cast<int>(run.range(0))));
    for (auto _ : run) {
        if (!book::decode_book(bytes)) run.SkipWithError("the book was refused");
    }
    run.SetComplexityN(run.range(0));
}

void book_sizes(benchmark::internal::Benchmark* sizes) {
    sizes->Arg(12'500)->Arg(50'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK_CAPTURE(decode_book, sidecar, encode)->Apply(book_sizes);
BENCHMARK_CAPTURE(decode_book, streamed, encode_streamed)->Apply(book_sizes);

}  // namespace
}  // namespace qvn::strip
