#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qvn::prices {

inline constexpr std::size_t kWeekDays = 7;

/// The point of a week's highest close.
inline constexpr std::uint16_t kFullPoint = 1000;

/// A sparkline: one point a day, oldest first, and 0 for a day without a close.
class Points {
public:
    /// Adds the next day's point. Only the latest week is kept.
    void push_back(std::uint16_t point) {
        std::shift_left(week_.begin(), week_.end(), 1);
        week_.back() = point;
        if (count_ < kWeekDays) ++count_;
    }

    std::span<const std::uint16_t> days() const { return std::span(week_).last(count_); }

    bool operator==(const Points&) const = default;

private:
    std::array<std::uint16_t, kWeekDays> week_{};
    std::uint8_t count_ = 0;
};

/// The daily closes of the week that ends on the market's day, in copper; 0 is none.
struct WeekStats {
    std::uint64_t close1 = 0;  ///< The close of the day before the market's.
    std::uint64_t close7 = 0;  ///< The oldest close before the market's day.
    std::uint64_t low7 = 0;
    std::uint64_t high7 = 0;
    Points points;  ///< From the oldest day with a close up to the market's day.

    bool operator==(const WeekStats&) const = default;
};

/// What is known of one item key in one market.
struct PriceRow {
    std::uint64_t key = 0;
    std::uint64_t price = 0;  ///< The lowest listed, in copper; 0 when none is listed.
    std::optional<std::uint32_t> quantity;
    /// When price and quantity were read, in Unix ms. At first, any reading is later.
    std::int64_t time = std::numeric_limits<std::int64_t>::min();
    WeekStats week;

    bool operator==(const PriceRow&) const = default;
};

/// An ordered map from item key to row.
///
/// The tables are most of what the program keeps in memory. So a snapshot's rows lie in one block,
/// which is freed whole, and only the few keys that changes add later get a tree node each.
class PriceRows {
public:
    PriceRows() = default;

    /// The keys must strictly ascend.
    explicit PriceRows(std::vector<PriceRow> rows) : block_(std::move(rows)) {}

    std::size_t size() const { return block_.size() + added_.size(); }

    /// Null when the key has no row.
    const PriceRow* find(std::uint64_t key) const;

    /// The key's row, which is added blank when there is none.
    PriceRow& operator[](std::uint64_t key);

    /// Every row, by key.
    std::vector<const PriceRow*> ascending() const;

private:
    std::vector<PriceRow> block_;  ///< Ascending by key.
    std::map<std::uint64_t, PriceRow> added_;
};

}  // namespace qvn::prices
