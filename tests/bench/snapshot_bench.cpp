// Reading a large snapshot, and the service's item names, into records, beside two general JSON
// libraries doing the same.

#include <array>
#include <cstdlib>
#include <random>
#include <span>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include "api/records/names.h"
#include "api/records/prices.h"
#include "heap_use.h"
#include "os/heap.h"

namespace qvn::api {
namespace {

// With seven days for each key this gives 100,000 rows but 700,000 day points, so the history
// makes up most of the body.
constexpr int kKeys = 100'000;
constexpr int kDays = 7;

/// Prices and quantities have unpredictable lengths, as real ones do.
std::string make_snapshot() {
    // The engine keeps its default seed, so each run draws the same sequence of numbers.
    std::mt19937_64 next;
    // The shift is drawn first as 0 to 19, so the bound runs from 4,096 to 2^31. Small and large
    // bounds are equally likely, which spreads the number of digits; a single fixed bound would
    // give nearly all prices the same length.
    const auto price = [&] { return 1 + next() % (std::uint64_t{4096} << next() % 20); };
    const auto quantity = [&] {
        // One in ten is null, so the readers' optional path is exercised too. The others lie
        // between 1 and 2,048, as the largest bound is 4 << 9.
        return next() % 10 == 0 ? "null" : std::to_string(1 + next() % (4 << next() % 10));
    };

    std::vector<std::string> rows;
    std::vector<std::string> days;
    for (std::uint64_t item = 1; item <= kKeys; ++item) {
        // A fifth of the keys carry a number from 0 to 3,999 above bit 31. Item 5 with 2 becomes 2
        // * 2^31 + 5 = 4,294,967,301. Items stay far below 2^31, so the low bits still tell them
        // apart and no key comes twice.
        const std::uint64_t key = next() % 5 == 0 ? item + (next() % 4000 << 31) : item;
        rows.push_back(fmt::format("[{},{},{},{}]", key, price(), quantity(),
                                   1'790'000'000'000 + next() % 86'400'000));
        std::vector<std::string> points;
        for (int day = 20'710; day < 20'710 + kDays; ++day) {
            points.push_back(fmt::format("[{},{},{}]", day, price(), quantity()));
        }
        days.push_back(fmt::format("[{},[{}]]", key, fmt::join(points, ",")));
    }
    // Doubled braces are literal ones to fmt, and each single pair takes a joined list.
    return fmt::format(
        R"({{"v":1,"market":"m","at":1790086400000,"scan":2,"rows":[{}],"days":[{}],"now":3}})",
        fmt::join(rows, ","), fmt::join(days, ","));
}

// Built on the first call and then shared, so the three readers see the same bytes. simdjson reads
// a little past the end of its input, hence the padding; its zeroes also end the text for
// RapidJSON, which is given only a pointer.
const simdjson::padded_string& body() {
    static const simdjson::padded_string text(make_snapshot());
    return text;
}

Snapshot with_ours() {
    return client::parse_snapshot(body()).value();
}

Snapshot with_rapidjson() {
    rapidjson::Document document;
    // Builds the whole document first and fills the records from it afterwards, so both are in
    // memory until this returns.
    document.Parse(body().data());
    const auto quantity = [](const rapidjson::Value& value) {
        return value.IsNull() ? std::nullopt : std::optional(value.GetUint());
    };

    Snapshot snapshot{.v = document["v"].GetUint(),
                      .market = document["market"].GetString(),
                      .at = document["at"].GetInt64(),
                      .scan = document["scan"].GetInt64(),
                      .now = document["now"].GetInt64()};
    snapshot.rows.reserve(document["rows"].Size());
    for (const auto& row : document["rows"].GetArray()) {
        snapshot.rows.push_back({row[0].GetUint64(),
                                 row[1].IsNull() ? std::nullopt : std::optional(row[1].GetUint64()),
                                 quantity(row[2]), row[3].GetInt64()});
    }
    snapshot.days.reserve(document["days"].Size());
    for (const auto& history : document["days"].GetArray()) {
        // The entry starts with its key alone. The reference stays good while its points are
        // added, since nothing is appended to `days` until the next turn.
        DayEntry& entry = snapshot.days.emplace_back(history[0].GetUint64());
        entry.points.reserve(history[1].Size());
        for (const auto& point : history[1].GetArray()) {
            entry.points.push_back({point[0].GetInt64(), point[1].GetUint64(), quantity(point[2])});
        }
    }
    return snapshot;
}

/// Takes the elements of a simdjson array in order, which is its quickest way.
class Elements {
public:
    // Holds just an iterator into the parser's document, so the parser must outlive it. The end is
    // not checked: callers take no more than the array has, four for a row, two for a history and
    // three for a point.
    explicit Elements(simdjson::dom::array array) : at_(array.begin()) {}

    template <class T>
    T take() {
        return T(*at_++);
    }

    template <class T>
    std::optional<T> take_optional() {
        // Steps on before the test for null, so that a null uses up its place and the next take
        // reads the following element.
        const simdjson::dom::element element = *at_++;
        if (element.is_null()) return std::nullopt;
        // simdjson's DOM has no 32-bit getter, so the number is read as 64 bits and narrowed.
        // Quantities here are at most 2,048, which fits.
        return static_cast<T>(std::uint64_t{element});
    }

private:
    simdjson::dom::array::iterator at_;
};

Snapshot with_simdjson() {
    using simdjson::dom::array;
    // The document lives in the parser, so the market's name is copied into a string of its own. A
    // new parser for each read also puts its allocations into the measured time, as with the other
    // readers.
    simdjson::dom::parser parser;
    const simdjson::dom::element document = parser.parse(body());

    Snapshot snapshot{.v = static_cast<std::uint32_t>(std::uint64_t{document["v"]}),
                      .market = std::string(document["market"].get_string().value()),
                      .at = document["at"],
                      .scan = std::int64_t{document["scan"]},
                      .now = document["now"]};
    const array rows = document["rows"];
    snapshot.rows.reserve(rows.size());
    for (const array values : rows) {
        Elements row(values);
        // Braces evaluate their items from left to right, which is what matches the takes to key,
        // price, quantity and time. As arguments in parentheses they could run in any order.
        snapshot.rows.push_back({row.take<std::uint64_t>(), row.take_optional<std::uint64_t>(),
                                 row.take_optional<std::uint32_t>(), row.take<std::int64_t>()});
    }
    const array days = document["days"];
    snapshot.days.reserve(days.size());
    for (const array pair : days) {
        Elements history(pair);
        DayEntry& entry = snapshot.days.emplace_back(history.take<std::uint64_t>());
        const auto points = history.take<array>();
        entry.points.reserve(points.size());
        for (const array values : points) {
            Elements point(values);
            entry.points.push_back({point.take<std::int64_t>(), point.take<std::uint64_t>(),
                                    point.take_optional<std::uint32_t>()});
        }
    }
    return snapshot;
}

constexpr int kNames = 200'000;
constexpr int kVariants = 40'000;

/// The catalogue of item names, which is almost all strings: keys, and names of a few words as the
/// game's are, some accented, some Cyrillic, a few with escapes.
std::string make_items() {
    constexpr std::array<std::string_view, 16> kWords = {
        "Elixir",     "of",      "the",
        "Mongoose",   "Heavy",   "Runecloth",
        "Bandage",    "Thorium", "Brûlée",
        "Schwarzbär", "Клинок",  R"(Ashbringer\u2019s)",
        "Major",      "Potion",  R"(\"Mithril\")",
        "Enchanted"};
    std::mt19937_64 next;
    const auto name = [&] {
        std::string text(kWords[next() % kWords.size()]);
        // One to four words follow the first, so a name has two to five.
        for (auto words = 1 + next() % 4; words > 0; --words) {
            text += ' ';
            text += kWords[next() % kWords.size()];
        }
        return text;
    };
    const auto entries = [&](int count, std::uint64_t first) {
        std::vector<std::string> named;
        // Keys rise by one to three, so none repeats. 200,000 items end below 600,000, well short
        // of 2^31, where the variants begin.
        for (std::uint64_t key = first; named.size() < static_cast<std::size_t>(count);
             key += 1 + next() % 3) {
            named.push_back(fmt::format(R"("{}":{{"n":"{}"}})", key, name()));
        }
        return fmt::format("{}", fmt::join(named, ","));
    };
    return fmt::format(R"({{"build":"1.15.7.61582","items":{{{}}},"variants":{{{}}}}})",
                       entries(kNames, 1), entries(kVariants, std::uint64_t{1} << 31));
}

const simdjson::padded_string& items_body() {
    static const simdjson::padded_string text(make_items());
    return text;
}

ItemsFile items_with_ours() {
    return parse_items_file(items_body()).value();
}

ItemsFile items_with_rapidjson() {
    rapidjson::Document document;
    document.Parse(items_body().data());
    const auto names = [](const rapidjson::Value& map) {
        // The map orders keys as text, so "10" comes before "9" and the file's rising numbers do
        // not all go in at the end.
        std::map<std::string, Named> named;
        for (const auto& member : map.GetObject()) {
            named.insert_or_assign(member.name.GetString(), Named{member.value["n"].GetString()});
        }
        return named;
    };
    return {.build = document["build"].GetString(),
            .items = names(document["items"]),
            .variants = names(document["variants"])};
}

ItemsFile items_with_simdjson() {
    simdjson::dom::parser parser;
    const simdjson::dom::element document = parser.parse(items_body());
    const auto names = [](simdjson::dom::object map) {
        std::map<std::string, Named> named;
        for (const auto [key, value] : map) {
            named.insert_or_assign(std::string(key),
                                   Named{std::string(value["n"].get_string().value())});
        }
        return named;
    };
    return {.build = std::string(document["build"].get_string().value()),
            .items = names(document["items"]),
            .variants = names(document["variants"])};
}

/// Each read starts from a trimmed heap, as in the program, which trims after every refresh.
/// Otherwise a reader of small blocks runs on the pages that the benchmark before it left, and its
/// time depends on the order of the runs.
template <class Read>
void each_from_a_trimmed_heap(benchmark::State& state, Read read) {
    for (auto _ : state) {
        state.PauseTiming();
        os::trim_heap();
        state.ResumeTiming();
        // The result is destroyed at the end of this statement, while the clock still runs, so
        // freeing the records is part of the time.
        benchmark::DoNotOptimize(read());
    }
}

void read_items(benchmark::State& state, ItemsFile (*read)()) {
    // Checks the reader against ours before anything is timed, since a quick but wrong read would
    // make the comparison worthless. It also builds the shared text outside the measurement.
    if (read() != items_with_ours()) std::abort();
    each_from_a_trimmed_heap(state, read);
    state.SetBytesProcessed(state.iterations() * items_body().size());
    state.counters["MB"] = static_cast<double>(items_body().size()) / 1e6;
}

/// The bytes of the records themselves, without any room to spare.
std::size_t size_of(const Snapshot& snapshot) {
    // Counts elements in use and not capacity. For each history it adds the entry itself and then
    // its points.
    std::size_t bytes = std::span(snapshot.rows).size_bytes();
    for (const DayEntry& entry : snapshot.days) {
        bytes += sizeof entry + std::span(entry.points).size_bytes();
    }
    return bytes;
}

void read_snapshot(benchmark::State& state, Snapshot (*read)()) {
    if (read() != with_ours()) std::abort();
    each_from_a_trimmed_heap(state, read);
    state.SetBytesProcessed(state.iterations() * body().size());
    state.counters["MB"] = static_cast<double>(body().size()) / 1e6;
}

/// The most that is held at once while reading, against the body plus the records.
void peak_memory(benchmark::State& state) {
    // Builds the body before the counters are reset, so that neither its text nor the making of it
    // enters the peak.
    const auto body_bytes = static_cast<double>(body().size());
    for (auto _ : state) {
        heap_use = {};
        const auto record_bytes = static_cast<double>(size_of(with_ours()));
        const auto peak_bytes = static_cast<double>(heap_use.peak_bytes);
        // The body is held throughout, so it counts on both sides. With a body of 50 MB, records
        // of 30 and a peak of 45, this gives 95 / 80, about 1.19; 1 would mean that reading needed
        // no room beyond the two.
        state.counters["of_body_and_records"] =
            (body_bytes + peak_bytes) / (body_bytes + record_bytes);
    }
}

BENCHMARK_CAPTURE(read_snapshot, ours, with_ours)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_snapshot, rapidjson, with_rapidjson)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_snapshot, simdjson, with_simdjson)->Unit(benchmark::kMillisecond);
// Each pass overwrites the counter, so one is enough.
BENCHMARK(peak_memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_items, ours, items_with_ours)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_items, rapidjson, items_with_rapidjson)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_items, simdjson, items_with_simdjson)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvn::api
