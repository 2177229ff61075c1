#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "api/records/prices.h"
#include "prices/rows.h"

namespace qvn::prices {

/// The prices of one market. Its times are Unix seconds.
struct PricesMarket {
    std::string id;
    std::int64_t at = 0;    ///< Of the data; later rows raise it.
    std::int64_t scan = 0;  ///< Of the newest scan that the data includes; 0 when unknown.
    std::int64_t book = 0;  ///< Of the newest order book that it includes; 0 when unknown.
    std::int64_t day = 0;   ///< The snapshot's, in days since 1970. The rows' weeks end on it.
    PriceRows rows;
};

/// A whole table from a snapshot, without its invalid rows.
PricesMarket market_from_answer(const api::Snapshot& snapshot,
                                std::optional<std::int64_t> book_ms = std::nullopt);

/// Merges the rows of an answer or change made at `at_ms`. Invalid rows, and readings older than
/// the table's, are passed over; the weeks stay as the snapshot left them. Tells whether the table
/// changed, which raising its `at` alone does not count as.
bool apply_rows(PricesMarket& market, std::span<const api::TableRow> rows,
                std::optional<std::int64_t> at_ms);

/// Condenses the closes of the week that ends on `day`. A day listed twice keeps its last close.
WeekStats row_history_stats(std::int64_t day, std::span<const api::DayPoint> history);

}  // namespace qvn::prices
