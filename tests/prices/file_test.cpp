/*
 * Renders whole price files and compares their Lua text, from the header through the markets to
 * the packed pages. Markets are built by hand or by market_from_answer, render_file puts them in
 * one global's table, and paginate is also tested alone for where it cuts. A negative time is
 * written as 0, while one too large for a Lua integer fails the whole file.
 */
#include "prices/file.h"

#include <limits>

#include "prices/pages.h"
#include "strip/item_key.h"
#include "support/support.h"

namespace qvn::prices {
namespace {

using strip::item_key::from_parts;
using test::must;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr auto kAlliance = "forever.pvp.alliance.us";
constexpr auto kHorde = "forever.pvp.horde.us";

TEST(PricesFile, HasTheLayoutThatTheAddonReads) {
    PriceRow linen{2589, 5000, 12, 1'000'000, {.close1 = 4800, .low7 = 4500, .high7 = 5200}};
    for (const auto point : std::array<std::uint16_t, 3>{962, 0, 1000}) {
        linen.week.points.push_back(point);
    }
    const PriceRow variant{from_parts(2589, 3), 0, 9, 9'000'000};
    const PriceRow next{2590, 31, std::nullopt, 3'579'000};
    // Item 0 is not valid, so this row is left out and n is 3 for the four rows given.
    const PriceRow no_such_item{from_parts(0, 1)};
    const PricesMarket horde{kHorde, 3579, 3000,
                             2000,   7,    PriceRows({linen, next, no_such_item, variant})};
    const PricesMarket empty{kAlliance, -1, -1, -1, -1};
    // A second entry for a market already written is dropped, as is one with an unknown id; the
    // others keep their given order.
    const PricesMarket repeated{kHorde};
    const PricesMarket unknown{"forever.pvp.neutral.us"};

    const PricesFile file{.at = 4000,
                          .server = "example.org:8443",
                          .env = "staging",
                          .ruleset = Ruleset::pvp,
                          .settings = {{.scan = true, .book = false, .live = true, .stale = 10min}},
                          .markets = {unknown, horde, repeated, empty}};

    EXPECT_EQ(
        must(render_file(file, kAppGlobal)),
        R"(Quillvane_AppPrices = {v = 1, at = 4000, src = "app", server = "example.org:8443", )"
        R"(env = "staging", ruleset = "pvp", )"
        R"(settings = {scan = true, book = false, live = true, stale = 600}, markets = {)"
        R"({id = "forever.pvp.horde.us", at = 3579, scan = 3000, book = 2000, day = 7, n = 3, )"
        R"(keys = {2589}, pages = {"9wCAo8ENqBg2EA0sEwiFDieAofADABAAAAAABAfAAAAAAA"}}, )"
        R"({id = "forever.pvp.alliance.us", at = 0, scan = 0, book = 0, day = 0, n = 0, )"
        R"(keys = {}, pages = {}}}, strip = {kinds = {6, 7}}})"
        "\n");
}

TEST(PricesFile, OnlyTheAppsOwnAnnouncesStreams) {
    // Settings and ruleset are unset here and leave no field behind, and with release as the
    // source strip is omitted too.
    const PricesFile file{.at = -5, .src = PricesFile::Source::release};
    EXPECT_EQ(must(render_file(file, "Quillvane_Prices")),
              R"(Quillvane_Prices = {v = 1, at = 0, src = "release", server = "", )"
              "env = \"unknown\", markets = {}}\n");
}

TEST(PricesFile, KeepsTheStaleWindowInItsRange) {
    const auto with_stale = [](std::chrono::seconds stale) {
        return must(render_file({.settings = {{.stale = stale}}}, kAppGlobal));
    };
    // The window is held between 5 minutes and 4 hours: 60 s becomes 300 and 100000 s becomes
    // 14400.
    EXPECT_THAT(with_stale(60s), HasSubstr("stale = 300}"));
    EXPECT_THAT(with_stale(100'000s), HasSubstr("stale = 14400}"));
}

TEST(PricesFile, ExtremeTimesGiveZeroOrAnError) {
    constexpr auto kLatest = std::numeric_limits<std::int64_t>::max();
    // The market has the earliest time there is and its row the latest, so plainly subtracting one
    // from the other would overflow.
    PricesMarket market =
        market_from_answer({.market = kHorde, .at = -kLatest - 1, .rows = {{1, 1, 1, kLatest}}});
    const PricesFile file{.markets = {market}};
    EXPECT_THAT(must(render_file(file, kAppGlobal)),
                HasSubstr(R"(at = 0, scan = 0, book = 0, day = 0, n = 1, keys = {1}, )"
                          R"(pages = {"BABCAAAAAA"})"));

    // The latest millisecond gives 9223372036854775 seconds, above the largest integer the writer
    // takes, 9007199254740991.
    apply_rows(market, {}, kLatest);
    EXPECT_EQ(test::error_of(render_file(file, kAppGlobal)),
              "integer 9223372036854775 out of range");
}

TEST(Pages, ARowNeedsRoomForItsAbsoluteForm) {
    // A blank row of these items takes 12 characters at the head of a page and 10 after it, and a
    // price lengthens the first by 2 or 3. So 408 rows take 4084 or 4085 characters.
    const auto pages_with = [](std::uint64_t first_price) {
        PricesMarket market;
        for (std::uint64_t item = 2001; item <= 2409; ++item) market.rows[item].time = 1;
        market.rows[2001].price = first_price;
        return paginate(market);
    };
    // A price of 1024 adds 2 characters to the first row. 4084 + 12 is 4096, which still fits, and
    // the last row then takes 10, for 4094.
    EXPECT_THAT(pages_with(32 * 32).pages, ElementsAre(testing::SizeIs(4094)));

    // A price of 32768 adds 3. The last row would take 10 and end at 4095, but 4085 + 12 is 4097,
    // so it opens a page of its own in the 12-character form.
    const Pages split = pages_with(32 * 32 * 32);
    EXPECT_THAT(split.keys, ElementsAre(2001, 2409));
    EXPECT_THAT(split.pages, ElementsAre(testing::SizeIs(4085), "prCAAAAAAAAA"));
}

}  // namespace
}  // namespace qvn::prices
