/*
 * Renders price files, has Lua 5.1 read them back through read_back.lua, and compares what it
 * prints with a listing computed from the same markets. varied_snapshot makes the input from a
 * fixed seed, market_from_answer and apply_rows turn it into markets, and expected_listing formats
 * what the reader should print.
 */
#include <random>

#include <fmt/ranges.h>

#include "base/text.h"
#include "prices/file.h"
#include "prices/pages.h"
#include "strip/item_key.h"
#include "support/posix/run.h"
#include "support/support.h"

namespace qvn::prices {
namespace {

namespace item_key = strip::item_key;

constexpr std::int64_t kDay = 20'000;
constexpr std::int64_t kAtMs = kDay * 86'400'000;

std::string read_by_the_addon(const PricesFile& file) {
    return test::run({"lua5.1", "tests/prices/posix/read_back.lua"},
                     test::must(render_file(file, kAppGlobal)));
}

/// Numbers of every length, few items with many variants, and the ends of every range.
api::Snapshot varied_snapshot(std::string id, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    // Shifts a random number down to between 1 and `bits` bits, so that short numbers come up as
    // often as long ones; for 8 bits the shift is 56 to 63. Zero is raised to 1.
    const auto up_to_bits = [&](int bits) {
        return std::max<std::uint64_t>(1, random() >> (63 - random() % bits));
    };
    api::Snapshot snapshot{.market = std::move(id), .at = kAtMs};
    for (int count = 0; count < 3000; ++count) {
        // A variant above 65535 makes the row invalid and market_from_answer leaves it out. The
        // expected listing is made from the market, so the two still agree.
        const auto variant = random() % 2 * up_to_bits(22);
        // 2^40 ms is about 1.1e12, less than kAtMs at 1.728e12, so the time stays above 0, as a
        // valid row needs.
        api::TableRow row{.key = item_key::from_parts(up_to_bits(31), variant),
                          .at = kAtMs - static_cast<std::int64_t>(up_to_bits(40))};
        if (random() % 8 != 0) row.price = up_to_bits(53);
        // Without a price, a quantity above 0 would make the row invalid.
        if (random() % 8 != 0) row.quantity = row.price ? up_to_bits(32) : 0;
        snapshot.rows.push_back(row);

        auto& closes = snapshot.days.emplace_back(api::DayEntry{row.key}).points;
        while (random() % 5 != 0) {
            // A close 7 days old falls outside the week and must leave no trace.
            closes.push_back({kDay - static_cast<std::int64_t>(random() % 8), up_to_bits(64)});
        }
    }
    snapshot.rows.push_back({1, 1, 0, kAtMs});
    snapshot.rows.push_back({lua::kMaxInteger, lua::kMaxInteger, 2'147'483'647, 1});
    return snapshot;
}

// Closes are drawn from up to 64 bits, but the reader is expected to show none above kMaxInteger.
std::string shown(std::uint64_t copper) {
    return copper == 0 ? "-" : fmt::to_string(std::min<std::uint64_t>(copper, lua::kMaxInteger));
}

std::string expected_listing(const PricesMarket& market) {
    auto rows = market.rows.ascending();
    std::ranges::sort(rows, item_key::before, &PriceRow::key);
    std::string listing = fmt::format("{} {}\n", market.id, rows.size());
    for (const PriceRow* row : rows) {
        // A row's time survives as whole minutes before the market's: 90 s old reads as 60 s old.
        const std::int64_t minutes_old = (kAtMs - row->time) / 60'000;
        listing += fmt::format("{} {} {} {} {} {} {} {} [{}]\n", row->key, shown(row->price),
                               row->quantity ? fmt::to_string(*row->quantity) : "-",
                               market.at - 60 * minutes_old, shown(row->week.close1),
                               shown(row->week.close7), shown(row->week.low7),
                               shown(row->week.high7), fmt::join(row->week.points.days(), " "));
    }
    return listing;
}

TEST(AddonReader, ReadsBackEveryValueOfEveryPage) {
    const PricesMarket alliance = market_from_answer(varied_snapshot("forever.rp.alliance.us", 1));
    PricesMarket horde = market_from_answer(varied_snapshot("forever.rp.horde.us", 2));
    apply_rows(horde, varied_snapshot("", 3).rows, kAtMs);
    // A page begins with a row in absolute form, so many pages are needed to exercise that start.
    ASSERT_GT(paginate(alliance).pages.size(), 20u);

    const std::string read =
        read_by_the_addon({.server = "host", .env = "test", .markets = {alliance, horde}});

    const std::string expected =
        "host\ntest\n" + expected_listing(alliance) + expected_listing(horde);
    const auto read_lines = text::split(read, '\n');
    const auto expected_lines = text::split(expected, '\n');
    ASSERT_EQ(read_lines.size(), expected_lines.size());
    for (std::size_t line = 0; line < read_lines.size(); ++line) {
        ASSERT_EQ(read_lines[line], expected_lines[line]);
    }
}

TEST(AddonReader, NoTextBreaksOutOfItsString) {
    std::string every_byte;
    // The 7 after each byte would be swallowed by an escape shorter than three digits: a tab and 7
    // written as \97 would read as the letter a.
    for (int byte = 0; byte < 256; ++byte) every_byte += {static_cast<char>(byte), '7'};
    const std::string breakout = "\"} Stolen = 1 x = {\"";

    for (const std::string& text : {every_byte, breakout, '\\' + breakout, "]]--[[\n" + breakout}) {
        EXPECT_EQ(read_by_the_addon({.server = text, .env = text}), text + '\n' + text + '\n');
    }
    // The cut must not separate an escape from what it escapes.
    const std::string cut = std::string(4095, 'x') + '\\';
    // The backslash is byte 4096, the last that fits, so it stays and what follows is cut.
    EXPECT_EQ(read_by_the_addon({.server = cut + breakout, .env = breakout}),
              cut + '\n' + breakout + '\n');
}

}  // namespace
}  // namespace qvn::prices
