#include <algorithm>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "heap_use.h"
#include "strip/book.h"
#include "strip/decoder.h"
#include "strip/painter/canvas.h"
#include "strip/stream.h"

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

/// With one pixel at the largest level there is, which has a failed search try eight lower whites
/// too. It has no aim of its own.
struct HdrBesideHighlight {
    static auto capture(const Canvas& canvas) {
        auto pixels = canvas.hdr();
        std::fill_n(pixels.elements.begin(), 3, std::uint16_t{0x7BFF});
        return pixels;
    }
    static constexpr auto decode = decoder::decode_hdr_frame;
};

/// The steady state of a transfer, from the pixels to the stored chunk. The aim is 25 µs, and no
/// allocation but the chunk's.
template <class Format>
void locked_step_with_new_bulk_frame(benchmark::State& run) {
    const auto frames = chunk_frames(1, encode(sample_book(1000)));
    const auto screen = [&](std::uint8_t i) {
        return Format::capture(Canvas(516, 24).paint(StripPayload{.seq = i}).paint(frames[i]));
    };
    const std::array screens = {screen(0), screen(1)};
    DecoderState state;
    StreamState received;
    const auto step = [&] {
        const auto outcome = Format::decode(state, screens[state.counters.frames % 2].view());
        stream::note_frame(received, outcome, Instant());
        stream::push_bulk_frame(received, state.bulk.value(), Instant());
        received.transfers.pending.at(0).held_chunks.clear();  // So that the next one is new too.
    };

    step();
    std::int64_t most_blocks = 0;
    for (auto _ : run) {
        heap_use = {};
        step();
        most_blocks = std::max(most_blocks, heap_use.blocks);
    }
    run.counters["allocations"] = static_cast<double>(most_blocks);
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
BENCHMARK(failed_search<HdrBesideHighlight>)->Unit(benchmark::kMicrosecond);

Bytes with_sidecar(int entries) {
    return encode(sample_book(entries));
}

Bytes streamed(int entries) {
    return encode_streamed(sample_book(entries));
}

/// The hardest to match with its bid rows: one item at one price, its stacks in no order.
Bytes unordered(int entries) {
    DecodedBook book{.faction = 1, .auctions = static_cast<std::uint32_t>(entries)};
    auto& rows = book.bid_rows.emplace();
    for (std::uint32_t stack = 1; stack <= book.auctions; ++stack) {
        book.entries.push_back({.key = 1, .stack = stack, .count = 1});
        rows.push_back({.key = 1, .stack = stack, .count = 1, .min_bid = 1});
    }
    std::ranges::shuffle(book.entries, std::mt19937(1));
    return encode(book);
}

/// One bid row for each entry. The aim is 50 ms for 200,000, and a time for each unit of n log n
/// that does not rise with n.
void decode_book(benchmark::State& run, Bytes (*make)(int entries)) {
    const auto entries = static_cast<int>(run.range(0));
    const Bytes bytes = make(entries);
    for (auto _ : run) {
        if (!book::decode_book(bytes)) run.SkipWithError("the book was refused");
    }
    using benchmark::Counter;
    run.counters["per_n_log_n"] = Counter(entries * std::log2(entries),
                                          Counter::kIsIterationInvariantRate | Counter::kInvert);
    run.SetComplexityN(entries);
}

void book_sizes(benchmark::internal::Benchmark* sizes) {
    for (const int entries : {12'500, 25'000, 50'000, 100'000, 200'000}) sizes->Arg(entries);
    sizes->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}
BENCHMARK_CAPTURE(decode_book, sidecar, with_sidecar)->Apply(book_sizes);
BENCHMARK_CAPTURE(decode_book, streamed, streamed)->Apply(book_sizes);
BENCHMARK_CAPTURE(decode_book, unordered, unordered)->Apply(book_sizes);

}  // namespace
}  // namespace qvn::strip
