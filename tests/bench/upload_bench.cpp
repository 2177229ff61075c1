/*
 * Times building and packing an upload from a generated book, and separately zlib at level 6 on
 * the text of the same upload. The generator's seed is fixed, so both work from equal rows.
 */
#include <random>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "app/queue/build_upload.h"

namespace qvn {
namespace {

/// The largest book, in the strip's order: by item, then by variant, then by price.
std::vector<strip::BookEntry> decoded_rows() {
    std::mt19937 random(1);
    const auto up_to = [&](std::uint32_t most) {
        return 1 + static_cast<std::uint32_t>(random() % most);
    };
    std::vector<strip::BookEntry> rows;
    // The size is tested once for every eight offers, so the rows end exactly at the cap only if
    // it is a multiple of eight.
    for (std::uint64_t item = 1; rows.size() < app::queue::kMostRows; ++item) {
        const std::uint64_t key = item + (item % 5 == 0 ? std::uint64_t{up_to(1000)} << 31 : 0);
        std::uint64_t price = up_to(1'000'000);
        for (int offer = 0; offer < 8; ++offer) {
            // Raising the price by at least one keeps an item's offers in strict order.
            price += up_to(5000);
            rows.push_back({key, price, up_to(20), up_to(3), static_cast<std::uint8_t>(up_to(4))});
        }
    }
    return rows;
}

api::BookUpload build(const std::vector<strip::BookEntry>& rows) {
    return app::queue::build_upload("forever.normal.horde.us", 1, true, rows).value();
}

void build_write_and_compress(benchmark::State& state) {
    const auto rows = decoded_rows();
    for (auto _ : state) benchmark::DoNotOptimize(build(rows).pack());
}
BENCHMARK(build_write_and_compress)->Unit(benchmark::kMillisecond);

void zlib_alone(benchmark::State& state) {
    const std::string text = build(decoded_rows()).serialize();
    std::vector<Bytef> out(compressBound(text.size()));
    for (auto _ : state) {
        // compress2 reads the room from `size` and writes the packed length back, so it is set
        // anew each turn.
        uLongf size = out.size();
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(zlib_alone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvn
