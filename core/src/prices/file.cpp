#include "prices/file.h"

#include <algorithm>
#include <set>
#include <utility>

#include "prices/pages.h"
#include "strip/records.h"

namespace qvn::prices {
namespace {

using lua::LuaTable;

constexpr std::int64_t kFormatVersion = 1;

constexpr std::chrono::seconds kLeastStale = 5min;
constexpr std::chrono::seconds kMostStale = 4h;

std::int64_t not_negative(std::int64_t time) {
    return std::max<std::int64_t>(time, 0);
}

LuaTable settings_table(const PricesFile::Settings& settings) {
    LuaTable table;
    table.set("scan", settings.scan);
    table.set("book", settings.book);
    table.set("live", settings.live);
    table.set("stale", std::clamp(settings.stale, kLeastStale, kMostStale).count());
    return table;
}

LuaTable market_table(const PricesMarket& market) {
    Pages packed = paginate(market);
    LuaTable keys;
    for (const std::uint64_t key : packed.keys) keys.push(static_cast<std::int64_t>(key));
    LuaTable pages;
    for (std::string& page : packed.pages) pages.push(std::move(page));

    LuaTable table;
    table.set("id", market.id);
    table.set("at", not_negative(market.at));
    table.set("scan", not_negative(market.scan));
    table.set("book", not_negative(market.book));
    table.set("day", not_negative(market.day));
    table.set("n", static_cast<std::int64_t>(packed.rows));
    table.set("keys", std::move(keys));
    table.set("pages", std::move(pages));
    return table;
}

/// One unknown or repeated id would make the addon refuse the whole file.
LuaTable select_markets(const PricesFile& file) {
    LuaTable tables;
    std::set<std::string_view> taken;
    for (const PricesMarket& market : file.markets) {
        if (taken.size() == kMaxMarkets) break;
        if (parse_market_id(market.id) && taken.insert(market.id).second) {
            tables.push(market_table(market));
        }
    }
    return tables;
}

/// The addon streams its order books only to a program that lists both of these kinds.
LuaTable strip_table() {
    LuaTable kinds;
    kinds.push(std::to_underlying(strip::TransferKind::StreamFrame));
    kinds.push(std::to_underlying(strip::TransferKind::StreamedBook));
    LuaTable table;
    table.set("kinds", std::move(kinds));
    return table;
}

}  // namespace

Result<std::string, lua::LuaWriteError> render_file(const PricesFile& file,
                                                    std::string_view global) {
    LuaTable top;
    top.set("v", kFormatVersion);
    top.set("at", not_negative(file.at));
    top.set("src", file.src == PricesFile::Source::app ? "app" : "release");
    top.set("server", file.server);
    top.set("env", file.env);
    if (file.ruleset) top.set("ruleset", std::string(ruleset_text(*file.ruleset)));
    if (file.settings) top.set("settings", settings_table(*file.settings));
    top.set("markets", select_markets(file));
    if (global == kAppGlobal) top.set("strip", strip_table());
    return lua::render_global(global, std::move(top));
}

}  // namespace qvn::prices
