#include <algorithm>
#include <array>
#include <charconv>
#include <random>

#include <benchmark/benchmark.h>

#include "prices/file.h"
#include "strip/item_key.h"

namespace qvn::prices {
namespace {

constexpr std::int64_t kDay = 20'000;
constexpr std::int64_t kAtMs = kDay * 86'400'000;

/// Items in order, a quarter of them variants, each with a week of closes.
api::Snapshot snapshot_of(std::string id, std::int64_t keys) {
    std::mt19937_64 random(id.size());
    api::Snapshot snapshot{.market = std::move(id), .at = kAtMs};
    for (std::int64_t index = 0; index < keys; ++index) {
        const auto key =
            strip::item_key::from_parts(1 + index * 3, index % 4 ? 0 : random() % 2000);
        const auto price = 1 + random() % 2'000'000;
        const auto age = static_cast<std::int64_t>(random() % 86'400'000);
        snapshot.rows.push_back({key, price, random() % 500, kAtMs - age});

        std::vector<api::DayPoint> closes;
        for (auto day = kDay - 6; day <= kDay; ++day) {
            closes.push_back({day, price + random() % price});
        }
        snapshot.days.push_back({key, std::move(closes)});
    }
    return snapshot;
}

/// Every number of the two snapshots written once as decimal text, by code that is not ours: a
/// fixed amount of the work that making their file is. `snapshots_to_text` is limited in multiples
/// of it, measured in the same run, so that the limit follows what our code costs rather than how
/// fast the machine is.
void numbers_as_text(benchmark::State& state) {
    const api::Snapshot snapshots[] = {snapshot_of("forever.normal.alliance.us", state.range()),
                                       snapshot_of("forever.normal.horde.us", state.range())};
    // The text keeps its room from one turn to the next, so that the time is the writing's alone.
    std::string text;
    for (auto _ : state) {
        text.clear();
        const auto write = [&](std::uint64_t number) {
            std::array<char, 20> digits;
            const auto end = std::to_chars(digits.begin(), digits.end(), number).ptr;
            text += std::string_view(digits.begin(), end);
            text += ',';
        };
        for (const api::Snapshot& snapshot : snapshots) {
            for (const api::TableRow& row : snapshot.rows) {
                write(row.key);
                write(row.price.value_or(0));
                write(row.quantity.value_or(0));
                write(row.at);
            }
            for (const api::DayEntry& entry : snapshot.days) {
                for (const api::DayPoint& close : entry.points) {
                    write(close.day);
                    write(close.price);
                }
            }
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(numbers_as_text)->Arg(30'000)->Unit(benchmark::kMillisecond);

/// From two parsed snapshots to the file's text. The aim is 60 ms for 30,000 keys a market, which
/// limits.mjs states as a multiple of `numbers_as_text`.
void snapshots_to_text(benchmark::State& state) {
    const auto alliance = snapshot_of("forever.normal.alliance.us", state.range());
    const auto horde = snapshot_of("forever.normal.horde.us", state.range());
    for (auto _ : state) {
        const PricesMarket tables[] = {market_from_answer(alliance), market_from_answer(horde)};
        benchmark::DoNotOptimize(render_file({.markets = {tables[0], tables[1]}}, kAppGlobal));
    }
    state.SetItemsProcessed(state.iterations() * 2 * state.range());
}
BENCHMARK(snapshots_to_text)->Arg(7'500)->Arg(30'000)->Arg(120'000)->Unit(benchmark::kMillisecond);

/// A change of 100 rows, a tenth of them for new keys, costs about the same in any table.
void merge_a_change(benchmark::State& state) {
    const auto snapshot = snapshot_of("forever.normal.horde.us", state.range());
    PricesMarket market = market_from_answer(snapshot);
    std::vector<api::TableRow> change;
    std::ranges::sample(snapshot.rows, std::back_inserter(change), 100, std::mt19937_64());
    for (auto _ : state) {
        for (api::TableRow& row : change) ++row.at;
        for (api::TableRow& row : std::span(change).first(10)) row.key += strip::item_key::kBase;
        benchmark::DoNotOptimize(apply_rows(market, change, kAtMs));
    }
}
BENCHMARK(merge_a_change)
    ->Arg(3'000)
    ->Arg(30'000)
    ->Arg(300'000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvn::prices
