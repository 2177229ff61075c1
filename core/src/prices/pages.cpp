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

void encode_number(std::string& out, std::uint64_t number) {
    for (; number >= kRadix; number /= kRadix) out += kAlphabet[kRadix + number % kRadix];
    out += kAlphabet[number];
}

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

/// All of a row but its first field, the item, which depends on the row's place in its page.
void encode_row(std::string& out, std::int64_t market_at, const PriceRow& row) {
    const WeekStats& week = row.week;
    const auto points = week.high7 != 0 ? week.points.days() : std::span<const std::uint16_t>{};
    encode_number(out, item_key::variant_of(row.key));
    encode_number(out, capped(row.price));
    encode_number(out, quantity_field(row));
    encode_number(out, age_minutes(market_at, row));
    for (const std::uint64_t close : {week.close1, week.close7, week.low7, week.high7}) {
        encode_number(out, capped(close));
    }
    encode_number(out, points.size());
    for (const std::uint16_t point : points) encode_number(out, std::min(point, kFullPoint));
}

std::vector<const PriceRow*> in_file_order(const PriceRows& table) {
    std::vector<const PriceRow*> rows = table.ascending();
    std::erase_if(rows, [](const PriceRow* row) { return !item_key::is_valid(row->key); });

    // Plain items, which are most of a table, have the lowest keys and are in order already.
    const auto before = [](const PriceRow* a, const PriceRow* b) {
        return item_key::before(a->key, b->key);
    };
    const auto variants = std::ranges::is_sorted_until(rows, before);
    std::sort(variants, rows.end(), before);
    std::vector<const PriceRow*> merged(rows.size());
    std::merge(rows.begin(), variants, variants, rows.end(), merged.begin(), before);
    return merged;
}

}  // namespace

Pages paginate(const PricesMarket& market) {
    Pages packed;
    std::string absolute;
    std::uint64_t previous_item = 0;
    for (const PriceRow* row : in_file_order(market.rows)) {
        const std::uint64_t item = item_key::item_of(row->key);
        absolute.clear();
        encode_number(absolute, item);
        const std::size_t item_chars = absolute.size();
        encode_row(absolute, market.at, *row);

        // A row needs room for the form that it would have at the head of a page.
        if (packed.pages.empty() || packed.pages.back().size() + absolute.size() > kMaxPageChars) {
            packed.keys.push_back(row->key);
            packed.pages.emplace_back().reserve(kMaxPageChars);
            previous_item = 0;
        }
        encode_number(packed.pages.back(), item - previous_item);
        packed.pages.back().append(absolute, item_chars);
        previous_item = item;
        ++packed.rows;
    }
    return packed;
}

}  // namespace qvn::prices
