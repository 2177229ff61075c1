#include "prices/pages.h"

#include <algorithm>
#include <string_view>

#include "prices/lua.h"
#include "strip/item_key.h"

namespace qvn::prices {
namespace {

namespace item_key = strip::item_key;

static_assert(kMaxPageChars <= lua::kMaxStringBytes);

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// A character of the alphabet's upper half says that more of the number follows.
constexpr std::uint64_t kRadix = kAlphabet.size() / 2;

std::uint64_t capped(std::uint64_t copper) {
    return std::min<std::uint64_t>(copper, lua::kMaxInteger);
}

std::uint64_t quantity_field(const PriceRow& row) {
    if (!row.quantity) return 0;
    return row.price == 0 ? 1 : std::uint64_t{*row.quantity} + 1;
}

std::uint64_t age_minutes(std::int64_t market_at, const PriceRow& row) {
    const __int128 age_ms = __int128{market_at} * 1000 - row.time;
    return age_ms > 0 ? static_cast<std::uint64_t>(age_ms / 60'000) : 0;
}

std::vector<const PriceRow*> in_file_order(const PriceRows& table) {
    std::vector<const PriceRow*> rows = table.ascending();
    std::erase_if(rows, [](const PriceRow* row) { return !item_key::is_valid(row->key); });
    std::ranges::sort(rows, item_key::before, &PriceRow::key);
    return rows;
}

}  // namespace

Pages paginate(const PricesMarket& market) {
    Pages packed;
    std::string absolute;
    std::optional<std::uint64_t> previous_item;
    for (const PriceRow* row : in_file_order(market.rows)) {
        // A row needs room for the form that it would have at the head of a page.
        absolute.clear();
        encode_row(absolute, market.at, std::nullopt, *row);

        if (previous_item && packed.pages.back().size() + absolute.size() <= kMaxPageChars) {
            encode_row(packed.pages.back(), market.at, previous_item, *row);
        } else {
            packed.keys.push_back(row->key);
            packed.pages.emplace_back().reserve(kMaxPageChars);
            packed.pages.back() += absolute;
        }
        previous_item = item_key::item_of(row->key);
        ++packed.rows;
    }
    return packed;
}

void encode_row(std::string& out, std::int64_t market_at,
                std::optional<std::uint64_t> previous_item, const PriceRow& row) {
    const WeekStats& week = row.week;
    const auto points = week.high7 != 0 ? week.points.days() : std::span<const std::uint16_t>{};
    for (const std::uint64_t field : {
             item_key::item_of(row.key) - previous_item.value_or(0),
             item_key::variant_of(row.key),
             capped(row.price),
             quantity_field(row),
             age_minutes(market_at, row),
             capped(week.close1),
             capped(week.close7),
             capped(week.low7),
             capped(week.high7),
             std::uint64_t{points.size()},
         }) {
        encode_number(out, field);
    }
    for (const std::uint16_t point : points) encode_number(out, std::min(point, kFullPoint));
}

void encode_number(std::string& out, std::uint64_t number) {
    for (; number >= kRadix; number /= kRadix) out += kAlphabet[kRadix + number % kRadix];
    out += kAlphabet[number];
}

}  // namespace qvn::prices
