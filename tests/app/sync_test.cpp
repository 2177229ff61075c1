/*
 * Tests how a market's table catches up with the service after change files were missed or came
 * out bad. The fixture applies change 1 in its constructor, so a test starts from a market in
 * step. It then publishes more changes, spoils some of them through the service's faults, and
 * syncs. Catching up is judged by the rows, the sequence number and the number of requests for the
 * whole table, which tells a recovery from files apart from one that had to ask the API.
 */
#include "app/feed/sync.h"

#include "app/books.h"
#include "app/fixture.h"

namespace qvn::app::feed {
namespace {

using test::Json;
using test::kAlliance;
using test::kHorde;

/// A market that has followed the service up to its first change.
class MarketSync : public test::ServedAppTest {
protected:
    MarketSync() {
        change();
        EXPECT_TRUE(sync());
        // Otherwise the requests of this first sync would count towards those that
        // expect_to_catch_up() checks.
        service.control("clear-requests");
    }

    /// Reprices one key and adds another, and hears of it unless the options say otherwise.
    void change(Json options = Json::object()) {
        // The counter serves as both price and new key: the second call sets key 1 to 102 and adds
        // key 102, so no two changes leave the same table behind.
        ++price_;
        options["market"] = kHorde;
        options["rows"] = {{1, price_, 1}, {price_, price_, 2}};
        const Json published = service.control("change", options);
        const api::ChangeRef file{published["seq"], published["url"]};
        if (options.value("announce", true)) market.live.announce(file.seq, {&file, 1});
    }

    api::ApiResult<void> sync() {
        return runtime.block_on(sync_market(app->web_client, state, market));
    }

    Json own_rows() const {
        Json rows = Json::array();
        for (const prices::PriceRow* row : market.table->rows.ascending()) {
            rows.push_back({row->key, row->price, row->quantity.value(), row->time});
        }
        return rows;
    }

    /// Syncs, and expects the service's table at the cost of so many requests for it.
    void expect_to_catch_up(std::size_t table_requests) {
        EXPECT_TRUE(sync());
        const Json table = service.control("table", {{"market", kHorde}});
        EXPECT_EQ(own_rows(), table["rows"]);
        EXPECT_EQ(market.live.applied, table["seq"].get<std::uint64_t>());
        // The count runs from the end of the constructor, so a test that syncs repeatedly has to
        // expect a growing total.
        EXPECT_EQ(requests(table_path).size(), table_requests);
        EXPECT_THAT(market.live.changes, testing::IsEmpty()) << "nothing is left to fetch";
    }

    const std::string table_path = "/api/v1/ah/" + kHorde;
    FeedState state{.base = service.base(), .token = service.mint_token()};
    Market market{.id = kHorde, .table = prices::PricesMarket{.id = kHorde}};

private:
    std::uint64_t price_ = 100;
};

TEST_F(MarketSync, FillsAGapFromTheFileList) {
    change({{"announce", false}});
    // Announces change 3 while change 2 is still unheard of, which makes the gap.
    change();
    expect_to_catch_up(0);
}

TEST_F(MarketSync, CrossesAGapFromACheckpoint) {
    change({{"announce", false}});
    service.control("checkpoint", {{"market", kHorde}});
    change();
    expect_to_catch_up(0);
}

TEST_F(MarketSync, AsksTheApiWhenAFileIsMissingBrokenElsewhereOrNotOfTheMarket) {
    const Json other_market =
        service.control("change", {{"market", kAlliance}, {"rows", {{7, 7, 7}}}});
    const std::string other_format = service.origin() + "/cdn/live/v1/v2.json";
    // This file names the right market but has another `v` and a seq of 1,000,000. Taking it would
    // leave `applied` far from the service's own seq.
    service.control(
        "fault",
        {{"path", "/cdn/live/v1/v2.json"},
         {"body", {{"v", 2}, {"market", kHorde}, {"seq", 1'000'000}, {"rows", {{1, 7, 7, 7}}}}}});
    std::size_t asked = 0;
    for (const Json& trouble :
         {Json{{"announce", false}, {"listed", false}}, Json{{"corrupt", true}},
          Json{{"url", "https://elsewhere.example/1.json"}}, Json{{"url", other_market["url"]}},
          Json{{"url", other_format}}}) {
        change(trouble);
        change();
        expect_to_catch_up(++asked);
    }
}

TEST_F(MarketSync, TakesNoRowsOfAnotherMarketFromTheApi) {
    const Json before = own_rows();
    const std::int64_t since = market.since;
    // The wrong answer carries a `now` as well, so `since` has to stay put along with the rows.
    service.control("fault",
                    {{"path", table_path},
                     {"body", {{"market", kAlliance}, {"rows", {{7, 7, 7, 7}}}, {"now", 9}}}});
    const auto fetched = runtime.block_on(fetch_table(app->web_client, state, market));
    EXPECT_EQ(test::error_of(fetched), fmt::format("asked for {}, got {}", kHorde, kAlliance));
    EXPECT_EQ(own_rows(), before);
    EXPECT_EQ(market.since, since);
}

TEST_F(MarketSync, ChangesThatNeverCameAreNotTakenAsApplied) {
    const Json before = own_rows();
    // Change 3 fails while change 2 arrives, and the single fault on the table blocks the way
    // round it. The next sync asks for the table a second time, hence the 2 at the end.
    service.control("fault", {{"path", "/cdn/*/3.json.gz"}, {"status", 503}});
    service.control("fault", {{"path", table_path}, {"status", 503}, {"times", 1}});
    change();
    change();

    EXPECT_EQ(test::error_of(sync()), "503: Service Unavailable");
    EXPECT_EQ(market.live.applied, 1u);
    EXPECT_EQ(own_rows(), before) << "the file that did come must wait for the other";
    expect_to_catch_up(2);
}

}  // namespace
}  // namespace qvn::app::feed
