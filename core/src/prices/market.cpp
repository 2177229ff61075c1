#include "prices/market.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "base/time.h"
#include "prices/lua.h"
#include "strip/item_key.h"

namespace qvn::prices {
namespace {

template <class Unit>
std::int64_t whole(std::int64_t ms) {
    constexpr std::int64_t kUnitMs = Millis(Unit(1)).count();
    // std::chrono::floor converts its result back, which overflows for the earliest times.
    return ms / kUnitMs - (ms % kUnitMs < 0 ? 1 : 0);
}

std::int64_t whole_seconds(std::int64_t ms) {
    return whole<std::chrono::seconds>(ms);
}

bool is_valid(const api::TableRow& row) {
    constexpr std::uint32_t kMostQuantity = std::numeric_limits<std::int32_t>::max();
    const std::uint32_t quantity = row.quantity.value_or(0);
    if (!strip::item_key::is_valid(row.key) || row.at <= 0 || quantity > kMostQuantity) {
        return false;
    }
    if (!row.price) return quantity == 0;
    return *row.price >= 1 && *row.price <= lua::kMaxInteger;
}

/// Whether `stored` took the reading, which it does not when that is older or says nothing new.
bool take_reading(PriceRow& stored, const api::TableRow& row) {
    const std::uint64_t price = row.price.value_or(0);
    if (row.at < stored.time) return false;
    if (row.at == stored.time && price == stored.price && row.quantity == stored.quantity) {
        return false;
    }
    stored.price = price;
    stored.quantity = row.quantity;
    stored.time = row.at;
    return true;
}

/// The entries that pass `counts`, by key. Of those that share a key, only the last is kept.
template <class Entry>
std::vector<const Entry*> last_of_each_key(const std::vector<Entry>& entries, auto counts) {
    std::vector<std::pair<std::uint64_t, const Entry*>> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (counts(entry)) order.emplace_back(entry.key, &entry);
    }
    std::ranges::sort(order);

    std::vector<const Entry*> kept;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool is_last = i + 1 == order.size() || order[i + 1].first != order[i].first;
        if (is_last) kept.push_back(order[i].second);
    }
    return kept;
}

PriceRows rows_of(const api::Snapshot& snapshot, std::int64_t day) {
    const auto readings = last_of_each_key(snapshot.rows, is_valid);
    const auto histories = last_of_each_key(snapshot.days, [](const auto&) { return true; });

    std::vector<PriceRow> rows;
    rows.reserve(readings.size());
    auto history = histories.begin();
    for (const api::TableRow* reading : readings) {
        PriceRow& row = rows.emplace_back(PriceRow{.key = reading->key});
        take_reading(row, *reading);
        for (; history != histories.end() && (*history)->key <= row.key; ++history) {
            if ((*history)->key == row.key) row.week = row_history_stats(day, (*history)->points);
        }
    }
    return PriceRows(std::move(rows));
}

/// The closes of the week that ends on `day`, oldest first; 0 for a day without one.
std::array<std::uint64_t, kWeekDays> week_closes(std::int64_t day,
                                                 std::span<const api::DayPoint> history) {
    std::array<std::uint64_t, kWeekDays> closes{};
    for (const api::DayPoint& close : history) {
        const __int128 days_ago = __int128{day} - close.day;
        if (close.price == 0 || days_ago < 0 || days_ago >= kWeekDays) continue;
        closes[kWeekDays - 1 - static_cast<std::size_t>(days_ago)] = close.price;
    }
    return closes;
}

/// A close in thousandths of the highest, rounded half up. Only a missing close gives 0.
std::uint16_t point_of(std::uint64_t close, std::uint64_t highest) {
    if (close == 0) return 0;
    const __int128 point = (__int128{close} * 2 * kFullPoint + highest) / (__int128{highest} * 2);
    return std::max<std::uint16_t>(1, static_cast<std::uint16_t>(point));
}

}  // namespace

PricesMarket market_from_answer(const api::Snapshot& snapshot,
                                std::optional<std::int64_t> book_ms) {
    const std::int64_t day = whole<std::chrono::days>(snapshot.at);
    return {.id = snapshot.market,
            .at = whole_seconds(snapshot.at),
            .scan = whole_seconds(snapshot.scan.value_or(0)),
            .book = whole_seconds(book_ms.value_or(0)),
            .day = day,
            .rows = rows_of(snapshot, day)};
}

bool apply_rows(PricesMarket& market, std::span<const api::TableRow> rows,
                std::optional<std::int64_t> at_ms) {
    bool changed = false;
    for (const api::TableRow& row : rows) {
        if (!is_valid(row)) continue;
        changed |= take_reading(market.rows[row.key], row);
        market.at = std::max(market.at, whole_seconds(row.at));
    }
    if (at_ms) {
        const std::int64_t at = whole_seconds(*at_ms);
        changed |= at > market.scan;
        market.scan = std::max(market.scan, at);
        market.at = std::max(market.at, at);
    }
    return changed;
}

WeekStats row_history_stats(std::int64_t day, std::span<const api::DayPoint> history) {
    const auto week = week_closes(day, history);
    const std::span closes(std::ranges::find_if(week, std::identity{}), week.end());
    if (closes.empty()) return {};

    WeekStats stats{.close1 = week[kWeekDays - 2],
                    .close7 = closes.size() > 1 ? closes.front() : 0,
                    .low7 = closes.front(),
                    .high7 = std::ranges::max(closes)};
    for (const std::uint64_t close : closes) {
        if (close != 0) stats.low7 = std::min(stats.low7, close);
        stats.points.push_back(point_of(close, stats.high7));
    }
    return stats;
}

}  // namespace qvn::prices
