/*
 * Drives the upload and catalogue tasks against a test service, with a clock that the tests move
 * by hand. Books and names enter through the capture snapshot, from which queue_captures files
 * them, or go straight into the queue; the uploader then sends them in passes. The tasks run
 * alongside the test, so a test waits for a request, a state or an expected sleep before it moves
 * the clock or counts requests. The service's faults choose the answers, and the queue's status
 * shows what became of the work.
 */
#include "app/books.h"
#include "app/fixture.h"
#include "app/upload/capture_task.h"
#include "app/upload/catalogue_task.h"
#include "app/upload/uploader.h"

namespace qvn::app {
namespace {

using test::eventually;
using test::Json;
using test::kAlliance;
using test::kHorde;
using test::must;

constexpr std::string_view kBooks = "/api/v1/ah/books";
constexpr std::string_view kSeen = "/api/v1/items/seen";
constexpr std::string_view kItems = "/api/v1/items";

class Uploading : public test::ServedAppTest {
protected:
    queue::QueueStatus queued() const { return app->queue.status(service.base().host); }

    // `age` sets the book's time back from the start, which decides which of two books is the
    // older.
    void push_book(const std::string& market, Millis age = 0ms) {
        app->queue.push_book(service.base().host, test::small_book(market, kStartMs - age.count()));
    }

    void push_name(std::uint64_t key) {
        app->queue.push_names(service.base().host, {"1.60.0", {{.key = key, .name = "Linen"}}});
    }

    void see(strip::DecodedBook book) {
        screen.modify([&](capture::CaptureSnapshot& snapshot) {
            snapshot.transfers.books.push(std::move(book));
            return ++snapshot.transfers.books_total;
        });
    }

    void see(strip::DecodedCatalogue catalogue) {
        screen.modify([&](capture::CaptureSnapshot& snapshot) {
            snapshot.transfers.catalogues.push(std::move(catalogue));
            return ++snapshot.transfers.catalogues_total;
        });
    }

    // Holds values that are easily garbled on the way: 2^53 - 1 is the last integer that a JSON
    // reader using doubles is sure to keep exact, the entries are out of key order, and one bid
    // field is empty.
    static strip::DecodedBook book_of(std::uint8_t faction) {
        return {
            .at = kStartMs / 1000,
            .faction = faction,
            .complete = true,
            .auctions = 3,
            .entries = {{(1ull << 53) - 1, 0, 1, 1, 0}, {2589, 15, 20, 2, 4}},
            .bid_rows = {{{2589, 15, 20, 4, 2, 100, std::nullopt, 5}}},
        };
    }
};

TEST_F(Uploading, ABookArrivesUnchangedAndOnceThroughAnOutageAndARestart) {
    pair();
    service.control("down");
    start(uploader::queue_captures);
    start(uploader::run);
    see(book_of(2));
    ASSERT_TRUE(eventually([&] { return queued().last_error.has_value(); }));

    // The unsent book has to outlive this restart, and the second one below checks that its
    // removal after sending lasts too.
    restart();
    service.control("up");
    start(uploader::run);
    ASSERT_TRUE(pass(5s));
    ASSERT_TRUE(eventually([&] { return queued().last_book_sent.has_value(); }));
    restart();

    EXPECT_EQ(queued().books, 0u);
    const Json books = service.control("books");
    ASSERT_EQ(books.size(), 1u);
    // Entries go out sorted by key with their last two fields swapped: {2589, 15, 20, 2, 4}
    // becomes [2589,15,20,4,2]. Bid rows keep their field order, and the empty field becomes null.
    // Seconds become milliseconds, and faction 2 gives the horde market.
    EXPECT_EQ(books[0]["text"],
              R"({"market":"forever.normal.horde.us","at":1767263400000,"complete":true,)"
              R"("auctions":3,"entries":[[2589,15,20,4,2],[9007199254740991,0,1,0,1]],)"
              R"("bidEntries":[[2589,15,20,4,2,100,null,5]]})");
}

// What one status does to two queued books: how many stay queued, and whether the same pass goes
// on to the second.
struct Answer {
    int status;
    std::uint64_t books_left;
    bool goes_on;
};

class UploadAnswers : public Uploading, public testing::WithParamInterface<Answer> {};

// The older of two books gets the answer.
TEST_P(UploadAnswers, DecideWhatBecomesOfTheBookAndOfThePass) {
    const auto [status, books_left, goes_on] = GetParam();
    pair();
    push_book(kHorde, 1s);
    push_book(kAlliance);
    service.control("fault", {{"path", kBooks}, {"status", status}, {"times", 1}});

    start(uploader::run);
    requests(kBooks, 1);
    // Counting comes after the stop, so a pass that goes on must have sent its second book by the
    // time the stop returns.
    stop();

    EXPECT_EQ(queued().books, books_left);
    EXPECT_EQ(requests(kBooks).size(), goes_on ? 2u : 1u);
    EXPECT_EQ(app->status().server.token_refused, status == 401);
}

// The fault answers once, so the second book is accepted if the pass reaches it. With 422 both
// books are gone, so the refused one was dropped; with 409 one is left, so that one was kept
// although the pass went on. The other statuses end the pass and keep both.
constexpr Answer kAnswers[] = {
    {200, 2, false},  // With a body that is no answer.
    {401, 2, false}, {403, 2, false}, {408, 2, false}, {409, 1, true},
    {422, 0, true},  {425, 2, false}, {429, 2, false}, {503, 2, false},
};
// The status becomes the test's name, and names must be unique, so a status can stand in the table
// just once.
INSTANTIATE_TEST_SUITE_P(, UploadAnswers, testing::ValuesIn(kAnswers),
                         [](const auto& row) { return std::to_string(row.param.status); });

// The wall clock set back a day meanwhile, as when a wrong clock is corrected, changes nothing.
TEST_F(Uploading, ABusyServiceHasABookSentAgainWhenItAsks) {
    pair();
    push_book(kHorde);
    service.control(
        "fault",
        {{"path", kBooks}, {"status", 503}, {"headers", {{"Retry-After", "120"}}}, {"times", 1}});
    start(uploader::run);
    requests(kBooks, 1);
    ASSERT_TRUE(sleeps(5s));
    clock.shift_wall(-24h);

    // 23 pauses of 5 s make 115 s, still short of the 120 s asked for, so no second request may
    // have come. The pause after them reaches 120 s.
    for (int pause = 0; pause < 23; ++pause) ASSERT_TRUE(pass(5s));
    ASSERT_TRUE(sleeps(5s));
    EXPECT_EQ(requests(kBooks).size(), 1u);
    ASSERT_TRUE(pass(5s));
    ASSERT_TRUE(eventually([&] { return queued().books == 0; }));
    EXPECT_EQ(requests(kBooks).size(), 2u);
}

TEST_F(Uploading, ARefusedBatchIsDroppedAndAFailedOneWaitsWithTheBackOff) {
    pair();
    push_name(1);
    push_name(2);
    push_book(kHorde);
    // The first batch of names meets the 400 and is dropped; what follows meets the lasting 503
    // and stays queued.
    service.control("fault", {{"path", kSeen}, {"status", 400}, {"times", 1}});
    service.control("fault", {{"path", kSeen}, {"status", 503}});

    start(uploader::run);
    // The book arrives although names keep failing, so one kind of work doesn't hold up the other.
    service.control("books", {{"atLeast", 1}});
    // The first three failures are each followed by the usual 5 s; the pause grows from the fourth
    // on, to 8 s and then 16 s.
    for (const Duration pause : {5s, 5s, 5s, 8s}) ASSERT_TRUE(pass(pause));
    ASSERT_TRUE(sleeps(16s));
    EXPECT_EQ(queued().names, 1u);

    service.control("clear-faults");
    async::bump_tick(app->settings_tick);
    ASSERT_TRUE(eventually([&] { return queued().names_sent == 1; }));
    // Key 1 was refused, so it must not be remembered as sent.
    EXPECT_THAT(app->catalogue.sent_names(service.base().host)->names,
                testing::ElementsAre(testing::Pair(2, "Linen")));
}

// The service refuses every upload with this token, and every pass fails.
TEST_F(Uploading, WorkQueuedDuringABackOffWaitsForItAndASettingsChangeEndsIt) {
    must(tokens->save(service.base(), "unknown"));
    // The stall holds the first pass open, so that the book below is queued while that pass is
    // still under way.
    service.control("fault", {{"path", kSeen}, {"kind", "stall"}, {"times", 1}});
    push_name(1);
    start(uploader::run);
    requests(kSeen, 1);
    // Woken by this, the uploader would run a pass as soon as the one under way has failed.
    push_book(kHorde);
    service.control("clear-faults");

    for (const Duration pause : {5s, 5s, 5s, 8s}) ASSERT_TRUE(pass(pause));
    ASSERT_TRUE(sleeps(16s));
    // One request from the first pass and one after each of the four pauses. A pass started early
    // by the queued book would make it six.
    EXPECT_EQ(requests(kSeen).size(), 5u);

    async::bump_tick(app->settings_tick);
    requests(kSeen, 6);
    // The settings change also resets the back-off: the next failure is followed by 5 s again, not
    // by 32 s or more.
    EXPECT_TRUE(sleeps(5s));
}

TEST_F(Uploading, WithoutATokenNothingIsSentNorSaved) {
    push_book(kHorde);
    push_name(1);
    start(uploader::run);
    ASSERT_TRUE(pass(5s));
    ASSERT_TRUE(sleeps(5s));

    EXPECT_EQ(requests(kBooks).size() + requests(kSeen).size(), 0u);
    // The work was queued in memory, yet no folder for it may appear on disk.
    EXPECT_EQ(fs::kind(folder / "config/uploads"), fs::Kind::missing);
}

TEST_F(Uploading, ATokenThatWorksAgainIsNoLongerShownAsRefused) {
    pair();
    push_book(kHorde);
    service.control("fault", {{"path", kBooks}, {"status", 401}, {"times", 1}});
    start(uploader::run);
    ASSERT_TRUE(eventually([&] { return queued().last_error && sleeps(5s); }));
    EXPECT_TRUE(app->status().server.token_refused);

    clock.advance(60s);
    ASSERT_TRUE(eventually([&] { return queued().books == 0; }));
    EXPECT_FALSE(app->status().server.token_refused);
}

TEST_F(Uploading, EachBookIsCountedOnceAndQueuedOnlyWhileUploadingIsOn) {
    const auto counted = [&](std::uint64_t books) {
        return eventually([&] { return app->status().scans.books == books; });
    };
    start(uploader::queue_captures);
    see(book_of(3));
    // Of factions 3 and 1 just one adds to the count: if both did, the total below would be 3 and
    // not 2.
    see(book_of(1));
    ASSERT_TRUE(counted(1));

    must(app->update_settings({.upload = false}));
    // Changes the snapshot without adding a book. A task that counted whatever it finds in a
    // changed snapshot would count the earlier books again.
    screen.modify([](capture::CaptureSnapshot& snapshot) { return ++snapshot.session; });
    see(book_of(2));
    stop();

    EXPECT_EQ(app->status().scans, (ScansStatus{kStartMs / 1000, 3, 2}));
    // The book seen after uploading was turned off is counted but not queued.
    EXPECT_EQ(queued().books, 1u);
}

TEST_F(Uploading, WithUploadingOffANewerClientStillWakesTheCatalogue) {
    must(app->update_settings({.upload = false}));
    app->catalogue.replace(service.base().host, {"1.60.9", {}});
    auto newer_client = app->catalogue_tick.subscribe();

    // 1.60.10 is newer than 1.60.9 by number, though it would sort before it as text.
    see(strip::DecodedCatalogue{.build = "1.60.10", .entries = {{7, "Linen"}}});
    start(uploader::queue_captures);
    stop();

    EXPECT_TRUE(newer_client.changed().take());
    EXPECT_EQ(queued().names, 0u);
}

TEST_F(Uploading, OnlyNamesThatTheServiceLacksAreQueuedInBatches) {
    app->catalogue.replace(service.base().host, {"1.60.9", {{1, "known"}, {2, "renamed"}}});
    strip::DecodedCatalogue seen{.build = "1.60.10"};
    // Of keys 0 to 5002, 0 is no item key and 1 is already known under this name. Key 2 counts as
    // lacking because its name differs. That leaves 2 to 5002, which is 5001 names: a batch of
    // 5000 and one more.
    for (std::uint64_t key = 0; key <= 5002; ++key) seen.entries.push_back({key, "known"});
    auto newer_client = app->catalogue_tick.subscribe();

    see(seen);
    start(uploader::queue_captures);
    stop();

    const auto first = app->queue.pop_names(service.base().host).value();
    EXPECT_EQ(first.items.size(), 5000u);
    EXPECT_EQ(first.items.front().key, 2u);
    EXPECT_EQ(queued().names, 1u);
    EXPECT_TRUE(newer_client.changed().take());
}

TEST_F(Uploading, TheCatalogueIsFetchedEverySixHoursAndAtMostHourlyOnATick) {
    service.control("set-items", {{"build", "1.60.0"}, {"names", Json::array({{42, "Ore"}})}});
    service.control("fault", {{"path", kItems}, {"status", 404}, {"times", 1}});
    const test::LogCapture log;
    start(catalogue::run);
    // A failed fetch is tried again after 5 minutes, not after the full 6 hours.
    ASSERT_TRUE(pass(5min));
    ASSERT_TRUE(sleeps(6h));
    EXPECT_TRUE(log.contains(": 404: GET /api/v1/items"));
    EXPECT_EQ(app->catalogue.sent_names(service.base().host)->names.at(42), "Ore");

    const auto fetches_after = [&](Duration pause) {
        clock.advance(pause);
        // The 6 hour case gets no tick, since the passing of time alone has to bring the fetch.
        if (pause < 6h) async::bump_tick(app->catalogue_tick);
        EXPECT_TRUE(sleeps(6h));
        return requests(kItems).size();
    };
    // Two fetches were made before, the failed one and its retry. A tick 59 minutes after the last
    // fetch adds none; one more minute completes the hour, and the next tick adds the third.
    EXPECT_EQ(fetches_after(59min), 2u);
    EXPECT_EQ(fetches_after(1min), 3u);
    EXPECT_EQ(fetches_after(6h), 4u);
}

TEST_F(Uploading, AnotherServerHasItsCatalogueFetchedAtOnce) {
    start(catalogue::run);
    ASSERT_TRUE(sleeps(6h));

    test::Service other{{{"now", kStartMs}}};
    other.control("set-items", {{"build", "1.60.0"}, {"names", Json::array({{42, "Ore"}})}});
    // The clock stands still from here on, so the fetch can come from the settings change alone.
    must(app->update_settings({.server = other.origin()}));
    other.control("requests", {{"path", kItems}, {"atLeast", 1}});
    ASSERT_TRUE(
        eventually([&] { return app->catalogue.sent_names(other.base().host).has_value(); }));
}

TEST(Catalogue, KeepsOnlyNamedItemKeys) {
    // "+42" reads as 42, and 2147483690 lies beyond a signed 32-bit integer. A negative, malformed
    // or zero key is left out, and so is a key whose name is null.
    const auto file =
        must(api::parse_items_file(R"({"build":"1","variants":{"2147483690":{"n":"b"}},
        "items":{"+42":{"n":"a"},"-42":{"n":"x"},"4x2":{"n":"x"},"0":{"n":"x"},"7":{"n":null}}})"));
    EXPECT_THAT(
        catalogue::load_items(file).names,
        testing::UnorderedElementsAre(testing::Pair(42, "a"), testing::Pair(2147483690, "b")));
    // An extra part makes a build newer even if it is zero, and a part that isn't a number never
    // does.
    EXPECT_TRUE(catalogue::build_is_newer("11.0.7.0", "11.0.7"));
    EXPECT_FALSE(catalogue::build_is_newer("11.x", "11.0"));
}

}  // namespace
}  // namespace qvn::app
