#include <algorithm>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>
#include <zlib.h>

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

/// A plain pass over every byte of a captured image: zlib's Adler-32, whose work is fixed and not
/// ours. The pixel benchmarks are limited in multiples of it, measured in the same run, so that the
/// limits follow what our code costs rather than how fast the machine is. The image is in the form
/// that an ordinary screen gives, so that both formats are held to one aim.
void adler32_of(benchmark::State& run, const Pixels<std::uint8_t>& pixels) {
    const auto& bytes = pixels.elements;
    for (auto _ : run) {
        benchmark::DoNotOptimize(adler32(1, bytes.data(), static_cast<uInt>(bytes.size())));
    }
}

/// A strip that shows a main frame and a bulk frame, with little around it.
template <class Format>
auto strip_image(std::uint8_t seq, const BulkFrame& frame) {
    return Format::capture(Canvas(516, 24).paint(StripPayload{.seq = seq}).paint(frame));
}

void adler32_of_strip(benchmark::State& run) {
    adler32_of(run, strip_image<Sdr>(0, chunk_frames(1, encode(sample_book(1000))).front()));
}
BENCHMARK(adler32_of_strip)->Unit(benchmark::kMicrosecond);

/// The steady state of a transfer, from the pixels to the stored chunk. The aim is 25 µs, which
/// limits.mjs states as a multiple of `adler32_of_strip`, and no allocation but the chunk's.
template <class Format>
void locked_step_with_new_bulk_frame(benchmark::State& run) {
    const auto frames = chunk_frames(1, encode(sample_book(1000)));
    const std::array screens = {strip_image<Format>(0, frames[0]),
                                strip_image<Format>(1, frames[1])};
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

/// A search box full of noise that matches the finder at one place in 81.
template <class Format>
auto scenery() {
    return Format::capture(Canvas(512, 64).scenery(1));
}

void adler32_of_scenery(benchmark::State& run) {
    adler32_of(run, scenery<Sdr>());
}
BENCHMARK(adler32_of_scenery)->Unit(benchmark::kMicrosecond);

/// The whole search box, in vain. The aim is 500 µs, which limits.mjs states as a multiple of
/// `adler32_of_scenery`.
template <class Format>
void failed_search(benchmark::State& run) {
    const auto screen = scenery<Format>();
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

/// Reads the bytes as LEB128 numbers and adds them up: what reading a book's numbers takes, and no
/// more.
std::uint64_t sum_of_numbers(ByteView bytes) {
    std::uint64_t sum = 0;
    std::uint64_t number = 0;
    int shift = 0;
    for (const std::uint8_t byte : bytes) {
        number |= std::uint64_t{byte & 0x7FU} << shift;
        shift = (shift + 7) % 64;
        if (byte < 0x80) {
            sum += number;
            number = 0;
            shift = 0;
        }
    }
    return sum;
}

/// The least that decoding a book does: read its numbers, and write its records to fresh memory.
/// For a large book the writing is most of the time, as it is for the decoder: each large block is
/// new pages, and the records of 200,000 entries outgrow the caches where those of 12,500 fit. The
/// decoder is limited in multiples of this, measured in the same run, so that its limits follow
/// what the decoder costs rather than how fast the machine and its memory are.
///
/// The decoder's work grows as n log n, but its time grows faster, by an amount that depends on the
/// machine and on what else runs on it: where the limits were set, a copy of the records of 16
/// times the entries took some 20 times as long. Of the decoder's steps, putting the bid rows in
/// key order grows the most, 30 times for 16 times the rows: it reads them by key from all over
/// the book into a second list, and the two lists of 200,000 rows are 32 MB. So the decoder's
/// growth is limited against the copy's.
///
/// Other ways of that step were measured here and not kept. Reserving room for the runs changed
/// nothing, since finding them is a small part of the step. Copying each run to its place in
/// source order, so that the reads go forward, saved at most a twentieth, less than runs differ
/// by, for two more lists. A stable sort of the whole list by key took 10% longer for a book with
/// bids, and 70% to 90% longer for a streamed one, whose rows it moves one by one.
void read_and_copy_book(benchmark::State& run, Bytes (*make)(int entries)) {
    const Bytes bytes = make(static_cast<int>(run.range(0)));
    const DecodedBook book = book::decode_book(bytes).value();
    for (auto _ : run) {
        benchmark::DoNotOptimize(sum_of_numbers(bytes));
        DecodedBook copy = book;
        benchmark::DoNotOptimize(copy);
    }
}

void reference_sizes(benchmark::internal::Benchmark* sizes) {
    sizes->Arg(12'500)->Arg(200'000)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(read_and_copy_book, sidecar, with_sidecar)->Apply(reference_sizes);
BENCHMARK_CAPTURE(read_and_copy_book, streamed, streamed)->Apply(reference_sizes);
BENCHMARK_CAPTURE(read_and_copy_book, unordered, unordered)->Apply(reference_sizes);

/// One bid row for each entry. The aim is 50 ms for 200,000, which limits.mjs states as a multiple
/// of `read_and_copy_book`, and a time for each unit of n log n that rises no faster than the
/// copy's.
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
