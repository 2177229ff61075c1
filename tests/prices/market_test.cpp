/*
 * Builds price tables from whole answers with market_from_answer, changes them with apply_rows,
 * and compares rows, times and return values. Answers and rows carry milliseconds, while a
 * market's own times are in seconds. Both functions agree on which rows are valid, but not on
 * which reading of a key stands: a snapshot takes the last, a change one that is newer or differs
 * at the same time. row_history_stats, which condenses daily closes, is tested by itself.
 */
#include "prices/market.h"

#include <limits>
#include <vector>

#include "strip/item_key.h"
#include "support/support.h"

namespace qvn::prices {
namespace {

using strip::item_key::from_parts;
using testing::ElementsAre;
using Rows = std::vector<api::TableRow>;

constexpr auto none = std::nullopt;
constexpr std::int64_t kDay = 20'000;
constexpr std::int64_t kNoonMs = kDay * 86'400'000 + 43'200'000;
constexpr std::int64_t kNoon = kNoonMs / 1000;
constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

std::vector<std::uint64_t> keys_of(const PricesMarket& market) {
    std::vector<std::uint64_t> keys;
    for (const PriceRow* row : market.rows.ascending()) keys.push_back(row->key);
    return keys;
}

TEST(PriceTable, ASnapshotKeepsTheLastRowAndHistoryOfEachKey) {
    // Of the three rows for key 9 the last is invalid, with a price of 0, so the second stands,
    // though it is older than the first. The histories are not merged: {kDay, 8} replaces {kDay -
    // 1, 5}, which leaves close1 at 0. Key 6 has a history but no row, and so gets none.
    const PricesMarket market = market_from_answer(
        {.market = "m",
         .at = kNoonMs + 999,
         .scan = -1,
         .rows = {{9, 1, 1, kNoonMs}, {4, 40, 2, kNoonMs + 5000}, {9, 90, none, 1}, {9, 0, 1, 2}},
         .days = {{9, {{kDay - 1, 5}}}, {6, {{kDay, 5}}}, {9, {{kDay, 8}}}}},
        2500);

    EXPECT_EQ(std::tie(market.id, market.at, market.scan, market.book, market.day),
              std::tuple("m", kNoon, -1, 2, kDay));
    ASSERT_THAT(keys_of(market), ElementsAre(4, 9));
    EXPECT_EQ(*market.rows.find(4), (PriceRow{4, 40, 2, kNoonMs + 5000}));
    const PriceRow& row = *market.rows.find(9);
    EXPECT_EQ(std::tie(row.price, row.quantity, row.time, row.week.close1, row.week.high7),
              std::tuple(90u, none, 1, 0u, 8u));
}

TEST(PriceTable, InvalidRowsAreLeftOutOfSnapshotsAndChanges) {
    const Rows rows = {
        {1, kTwoTo53 - 1, 0, 1},
        {2, none, 0, 1},
        {3, none, none, 1},
        {kTwoTo53 - 1, 1, 2'147'483'647, 1},
        // The rest are invalid.
        {0, 1, 1, kNoonMs},
        {from_parts(0, 3), 1, 1, kNoonMs},
        {from_parts(5, 65'536), 1, 1, kNoonMs},
        {kTwoTo53 + 1, 1, 1, kNoonMs},
        {6, 1, 1, 0},
        {7, 0, 0, kNoonMs},
        {8, kTwoTo53, 1, kNoonMs},
        {9, none, 3, kNoonMs},
        {10, 1, 2'147'483'648, kNoonMs},
    };
    PricesMarket changed;
    apply_rows(changed, rows, none);

    EXPECT_THAT(keys_of(changed), ElementsAre(1, 2, 3, kTwoTo53 - 1));
    // The invalid rows carry noon and the valid ones 1 ms, so 0 shows that a row left out does not
    // move the market's time.
    EXPECT_EQ(changed.at, 0);
    EXPECT_EQ(keys_of(market_from_answer({.rows = rows})), keys_of(changed));
}

TEST(PriceTable, AChangeReplacesAReadingUnlessItIsOlderOrTheSame) {
    constexpr std::int64_t kRead = kNoonMs + 60'000;
    const std::pair<api::TableRow, bool> cases[] = {
        {{5, 50, 0, kRead}, false}, {{5, 99, 9, kRead - 1}, false}, {{5, 50, 0, kRead + 1}, true},
        {{5, 51, 0, kRead}, true},  {{5, 50, none, kRead}, true},   {{5, none, 0, kRead}, true},
    };
    for (const auto& [row, taken] : cases) {
        PricesMarket market = market_from_answer(
            {.at = kNoonMs, .rows = {{5, 50, 0, kRead}}, .days = {{5, {{kDay, 70}}}}});
        const PriceRow before = *market.rows.find(5);
        // A change keeps the week that came with the snapshot, and a missing price is stored as 0.
        const PriceRow after{5, row.price.value_or(0), row.quantity, row.at, before.week};

        EXPECT_EQ(apply_rows(market, Rows{row}, none), taken);
        EXPECT_EQ(*market.rows.find(5), taken ? after : before);
        // The market's time follows the row even where the row is not taken, so a result of false
        // does not mean that nothing changed.
        EXPECT_EQ(market.at, row.at / 1000);
    }
}

TEST(PriceTable, NewKeysTakeTheirPlaceInTheOrderWithoutAWeek) {
    PricesMarket market = market_from_answer({.rows = {{2, 1, 1, 1}, {6, 1, 1, 1}}});

    EXPECT_TRUE(apply_rows(market, Rows{{7, 1, 1, 1}, {1, 1, 1, 1}, {4, 1, 1, 1}}, none));
    EXPECT_TRUE(apply_rows(market, Rows{{4, 44, 3, 2}}, none));

    EXPECT_THAT(keys_of(market), ElementsAre(1, 2, 4, 6, 7));
    EXPECT_EQ(market.rows.size(), 5u);
    EXPECT_EQ(*market.rows.find(4), (PriceRow{4, 44, 3, 2}));
}

TEST(PriceTable, OnlyANewerScanTimeIsAChangeByItself) {
    PricesMarket market{.at = 10, .scan = 50};
    // 50999 ms is still second 50 and so no newer scan, yet the market's time rises from 10 to 50.
    EXPECT_FALSE(apply_rows(market, {}, 50'999));
    EXPECT_EQ(market.at, 50);

    EXPECT_TRUE(apply_rows(market, {}, 51'000));
    EXPECT_FALSE(apply_rows(market, {}, std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(std::pair(market.at, market.scan), std::pair(std::int64_t{51}, std::int64_t{51}));
}

TEST(WeekStats, CondenseTheSevenDaysThatEndOnTheMarketsDay) {
    constexpr auto kMost = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::vector<api::DayPoint> history;
        std::array<std::uint64_t, 4> close1_close7_low_high;
        std::vector<std::uint16_t> points;
    };
    // The window is kDay - 6 to kDay. Points run from its oldest close to kDay in thousandths of
    // the highest, with 0 for a day without a close, so 20, 10 and 30 give 667, 333 and 1000. In
    // the fifth case 1 of 10000000 would round to 0 and is raised to 1, while 25000 gives 2.5,
    // rounded to 3. In the last, multiplying by 1000 first would overflow 64 bits.
    const Case cases[] = {
        {{{kDay - 7, 5}, {kDay + 1, 5}, {kDay, 0}, {std::numeric_limits<std::int64_t>::min(), 5}},
         {},
         {}},
        {{{kDay, 30}}, {0, 0, 30, 30}, {1000}},
        {{{kDay, 30}, {kDay - 6, 20}, {kDay - 3, 10}},
         {0, 20, 10, 30},
         {667, 0, 0, 333, 0, 0, 1000}},
        {{{kDay - 1, 9}, {kDay - 1, 4}, {kDay - 1, 0}}, {4, 4, 4, 4}, {1000, 0}},
        {{{kDay - 2, 1}, {kDay - 1, 25'000}, {kDay, 10'000'000}},
         {25'000, 1, 1, 10'000'000},
         {1, 3, 1000}},
        {{{kDay - 1, kMost}, {kDay, kMost / 2}}, {kMost, kMost, kMost / 2, kMost}, {1000, 500}},
    };
    for (const auto& [history, closes, points] : cases) {
        // close1 is the close of kDay - 1 alone and close7 the oldest in the window before kDay,
        // so a single close on kDay leaves both 0. Of several closes for one day the last that
        // isn't 0 counts.
        const WeekStats week = row_history_stats(kDay, history);
        EXPECT_EQ((std::array{week.close1, week.close7, week.low7, week.high7}), closes);
        EXPECT_THAT(points, testing::ElementsAreArray(week.points.days()));
    }
}

}  // namespace
}  // namespace qvn::prices
