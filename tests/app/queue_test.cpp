/*
 * Drives a BookQueue through pushes, saves, results and manual clock steps, then mostly looks at
 * what a second queue opened on the same folder would send, since a restart knows only what is on
 * disk. The fixture holds one folder, one clock and one live queue; its helpers write through the
 * live queue and read back through a new one. Pushing alone is not enough for a restart test: a
 * save must follow. The last tests check how raw rows become an upload, before any queue is
 * involved.
 */
#include <thread>

#include "app/books.h"
#include "app/queue/book_queue.h"
#include "async/manual_clock.h"
#include "base/text.h"
#include "support/support.h"

namespace qvn::app::queue {
namespace {

using test::kAlliance;
using test::kHorde;
using test::must;
using test::small_book;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;
using testing::UnorderedElementsAreArray;

constexpr std::string_view kHost = "localhost:8787";
constexpr std::int64_t kNow = 1'000'000'000;
constexpr std::int64_t kDay = 86'400'000;

class UploadQueue : public testing::Test {
protected:
    /// The market and time of each pending book, in the order that a restarted core sends them.
    std::vector<std::pair<std::string, std::int64_t>> after_restart(std::int64_t now = kNow) const {
        // Opened afresh at each call, so it reflects the files as they are now and not the state
        // of the fixture's live queue.
        BookQueue reopened(folder.path(), now);
        const async::ManualClock later(now);
        std::vector<std::pair<std::string, std::int64_t>> books;
        while (const SharedBook book = reopened.next_book(kHost, later)) {
            books.emplace_back(book->market, book->at);
            // Settling each book as sent lets `next_book` move on to the next one; the loop ends
            // when it returns null.
            reopened.book_result(kHost, *book, BookOutcome::Sent, later, api::UploadAnswer{});
        }
        return books;
    }

    void store(const std::string& market, std::int64_t at) {
        queue.push_book(kHost, small_book(market, at));
        queue.save(clock);
    }

    static std::string stored(std::string_view name) {
        return fmt::format("uploads/localhost_8787/{}", name);
    }

    const test::TempFolder folder;
    async::ManualClock clock{kNow};
    // Declared after `folder`, because members are built in order of declaration and this
    // initialiser uses the folder's path.
    BookQueue queue{folder.path(), kNow};
};

TEST_F(UploadQueue, KeepsTheNewerBookOfAMarketAndOffersTheOldestFirst) {
    queue.push_book(kHost, small_book(kAlliance, kNow - 1));
    queue.push_book(kHost, small_book(kHorde, kNow - 2));
    // Takes the notice of the first two pushes, so that the check below can see only what the
    // third push does.
    ASSERT_TRUE(queue.notified().take());
    // This book is older than the one held for the same market (kNow - 3 against kNow - 1), so it
    // is dropped and must not wake anyone.
    queue.push_book(kHost, small_book(kAlliance, kNow - 3));
    EXPECT_FALSE(queue.notified().take());

    queue.save(clock);
    EXPECT_THAT(after_restart(), ElementsAre(Pair(kHorde, kNow - 2), Pair(kAlliance, kNow - 1)));
    // The index is in order of market name, so Alliance is written first, although Horde's book is
    // a millisecond older and is offered first.
    EXPECT_EQ(folder.read(stored("books.json")),
              R"({"forever.normal.alliance.us":{"at":999999999,"pending":true},)"
              R"("forever.normal.horde.us":{"at":999999998,"pending":true}})");
}

TEST_F(UploadQueue, AResultSettlesOnlyTheBookThatWasSent) {
    queue.push_book(kHost, small_book(kHorde, kNow - 1));
    const SharedBook first = queue.next_book(kHost, clock);
    // A newer book arrives while the first is still being sent. The result below belongs to the
    // first, so one book must remain; settling by market alone would lose this one.
    queue.push_book(kHost, small_book(kHorde, kNow));
    queue.book_result(kHost, *first, BookOutcome::Sent, clock, api::UploadAnswer{.credited = true});
    EXPECT_EQ(queue.status(kHost).books, 1u);

    const SharedBook second = queue.next_book(kHost, clock);
    queue.book_result(kHost, *second, BookOutcome::Retry, clock, api::fail_call("no route"));
    EXPECT_EQ(queue.status(kHost).last_error, "no route");
    clock.advance(59'999ms);
    EXPECT_EQ(queue.next_book(kHost, clock), nullptr);
    clock.advance(1ms);
    EXPECT_EQ(queue.next_book(kHost, clock), second);
}

// Else a busy service would be asked again before it said that it could answer.
TEST_F(UploadQueue, ABookToRetryRestsAMinuteOrAsLongAsABusyServiceAsks) {
    struct Case {
        std::optional<std::uint16_t> status;
        std::optional<std::uint64_t> retry_after;
        Duration rest;
    };
    // Only 429 and 503 have their wait honoured here, held between a minute and an hour: 0 becomes
    // 60 s, 61 stays, 3601 becomes 1 h. The largest value checks that the limit is applied before
    // a conversion can overflow. A 500 or 409 rests 60 s even if it names 120.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 60s},
        {503, std::nullopt, 60s},
        {503, 0, 60s},
        {503, 61, 61s},
        {429, 3600, 1h},
        {429, 3601, 1h},
        {429, UINT64_MAX, 1h},
        {500, 120, 60s},
        {409, 120, 60s},
    };
    for (const auto& [status, retry_after, rest] : cases) {
        SCOPED_TRACE(testing::Message() << status.value_or(0) << " " << retry_after.value_or(0));
        // The same book time serves all rounds: the rests add up to 11,161 s, a little over three
        // hours, well short of the day after which a book is given up.
        queue.push_book(kHost, small_book(kHorde, kNow));
        const SharedBook book = queue.next_book(kHost, clock);
        const api::ApiError busy{.status = status, .message = "busy", .retry_after = retry_after};
        queue.book_result(kHost, *book, BookOutcome::Retry, clock, std::unexpected(busy));

        clock.advance(rest - 1ms);
        EXPECT_EQ(queue.next_book(kHost, clock), nullptr);
        clock.advance(1ms);
        EXPECT_EQ(queue.next_book(kHost, clock), book);
    }
}

// A player's clock is set right, or runs on in another system of a dual-boot PC.
TEST_F(UploadQueue, ARestCountsOnTheMonotonicClockWhereverTheWallClockGoes) {
    // Were the rest kept as a wall clock time, the first shift would stretch it to a day and a
    // minute, and the second would end it at once. Each shift has its own host, so the first book
    // can't be offered in the second round.
    for (const auto& [host, shift] :
         {std::pair{"back.example", Millis(-kDay)}, std::pair{"ahead.example", Millis(1h)}}) {
        SCOPED_TRACE(host);
        queue.push_book(host, small_book(kHorde, clock.now_ms()));
        const SharedBook book = queue.next_book(host, clock);
        queue.book_result(host, *book, BookOutcome::Retry, clock, api::fail_call("no route"));

        clock.shift_wall(shift);
        clock.advance(59'999ms);
        EXPECT_EQ(queue.next_book(host, clock), nullptr);
        clock.advance(1ms);
        EXPECT_EQ(queue.next_book(host, clock), book);
    }
}

TEST_F(UploadQueue, GivesABookUpAfterADay) {
    store(kHorde, kNow);
    // Subtracting this time from the present doesn't fit in 64 signed bits, so an age worked out
    // that way would overflow. The book must count as too old.
    store(kAlliance, INT64_MIN);
    // The limit is exact: one millisecond short of a day the book is still offered, and at a full
    // day it is gone.
    EXPECT_THAT(after_restart(kNow + kDay - 1), ElementsAre(Pair(kHorde, kNow)));
    EXPECT_THAT(after_restart(kNow + kDay), ElementsAre());
    // The live queue has to drop the book too, without being reopened.
    clock.advance(Millis(kDay));
    EXPECT_EQ(queue.next_book(kHost, clock), nullptr);
}

TEST_F(UploadQueue, ABrokenFileCostsItsOwnMarketOnly) {
    store(kAlliance, kNow);
    store(kHorde, kNow);
    const std::string file = stored("books/" + kHorde + ".json.gz");
    const std::string whole = folder.read(file);

    // Four kinds of damage: a file cut in half, an empty one, a readable book of the wrong market,
    // and the right market's book with an older time than the index states. None may be sent, and
    // Alliance's book must still come through.
    for (const std::string& broken :
         {whole.substr(0, whole.size() / 2), std::string(), small_book(kAlliance, kNow).gzip,
          small_book(kHorde, kNow - 1).gzip}) {
        folder.write(file, broken);
        EXPECT_THAT(after_restart(), ElementsAre(Pair(kAlliance, kNow)));
    }
}

TEST_F(UploadQueue, AKillBetweenABookAndItsIndexLosesNothing) {
    store(kHorde, kNow - 1);
    const std::string index = folder.read(stored("books.json"));
    store(kHorde, kNow);
    store(kAlliance, kNow);

    // Puts back the index from before the last two saves, as if the kill had come after the books
    // were written. It lists Horde at kNow - 1 and no Alliance at all, so the newer times must
    // come from the book files themselves.
    folder.write(stored("books.json"), index);
    EXPECT_THAT(after_restart(), ElementsAre(Pair(kAlliance, kNow), Pair(kHorde, kNow)));
}

// A scanner holds the file, or the disk is full for a minute. While paired the uploader saves every
// few seconds, which must not log each time; the save at a quit must still write the book. Each run
// of failures is told once, naming the file that failed, and so is its end.
TEST_F(UploadQueue, AFailedWriteIsToldOnceAndLandsAtTheLastSave) {
    const test::LogCapture log;
    store(kHorde, kNow - 1);
    const Path held = folder / stored("books/" + kHorde + ".json.tmp");
    // A folder at the temporary path makes the write fail before the old book is touched, which is
    // why the earlier one is still found below.
    must(fs::create_folder(held));

    store(kHorde, kNow);
    // Eight passes cover 40 s, with further failing tries among them, yet the log may hold one
    // warning for the whole run.
    for (int pass = 0; pass < 8; ++pass) {
        clock.advance(5s);
        queue.save(clock);
    }
    EXPECT_THAT(after_restart(), ElementsAre(Pair(kHorde, kNow - 1)));

    must(fs::remove(held));
    // `save_now` doesn't wait for the next spaced try, as a plain `save` may at this point.
    queue.save_now(clock);
    EXPECT_THAT(after_restart(), ElementsAre(Pair(kHorde, kNow)));
    // Two more good saves show that the recovery is told once and not after each success.
    store(kHorde, kNow + 1);
    store(kHorde, kNow + 2);

    // Now the final path is blocked instead, so the rename fails. The earlier run of failures has
    // ended, so this one earns a new warning, naming this path.
    const Path taken = folder / stored("books/" + kAlliance + ".json.gz");
    must(fs::create_folder(taken));
    store(kAlliance, kNow);
    EXPECT_THAT(text::split(log.text(), '\n'),
                ElementsAre(HasSubstr(" WARN qvn::app::queue: couldn't save the book queue of "
                                      "localhost_8787: " +
                                      path_text(folder / stored("books/" + kHorde + ".json.gz")) +
                                      ": " + path_text(held) + ": "),
                            HasSubstr(" INFO qvn::app::queue: saved the book queue of "
                                      "localhost_8787 again"),
                            HasSubstr(" WARN qvn::app::queue: couldn't save the book queue of "
                                      "localhost_8787: " +
                                      path_text(taken) + ": "),
                            ""));
}

TEST_F(UploadQueue, SavesFromSeveralThreadsEndWithTheNewestBook) {
    const test::LogCapture log;
    // Four threads of 30 rounds make 120 steps, so the last time handed out is exactly kNow.
    // Pushes may arrive out of order, and the newest must still win.
    std::atomic<std::int64_t> at = kNow - 120;
    {
        // The inner block ends the vector's life, which joins the threads before the log and the
        // folder are read.
        std::vector<std::jthread> savers;
        for (int i = 0; i < 4; ++i) {
            savers.emplace_back([&] {
                for (int round = 0; round < 30; ++round) store(kHorde, ++at);
            });
        }
    }
    EXPECT_EQ(log.text(), "");
    EXPECT_THAT(after_restart(), ElementsAre(Pair(kHorde, kNow)));
}

TEST_F(UploadQueue, HoldsAHundredBatchesAndTellsOfOtherHosts) {
    // Pushes 101 batches of two names. The queue keeps 100, dropping batch 0, so 200 names remain
    // and the next batch out is build 1.
    for (int i = 0; i <= 100; ++i) queue.push_names("Zoë.example", {std::to_string(i), {{}, {}}});
    queue.push_book(kHost, small_book(kHorde, kNow));
    EXPECT_EQ(queue.pop_names("idle.example"), std::nullopt);

    EXPECT_EQ(queue.status("Zoë.example").names, 200u);
    // Other hosts are told by folder name, with batches counted rather than names: 100 here
    // against 200 above. The idle host that was asked for names must not appear.
    EXPECT_THAT(queue.elsewhere(kHost), ElementsAre(Elsewhere{"_o_.example", 100, 0}));
    EXPECT_THAT(queue.elsewhere("Zoë.example"), ElementsAre(Elsewhere{"localhost_8787", 0, 1}));
    EXPECT_EQ(queue.pop_names("Zoë.example")->build, "1");
}

// Windows cannot hold some names: a name of dots or one that ends in a dot (it drops them), a
// device's name with or without an extension, and a long one.
TEST_F(UploadQueue, EveryHostKeepsItsBooksInAFolderOfItsOwn) {
    // Capitals, colons and letters outside ASCII each become one underscore, while a percent code
    // replaces a troublesome dot or the first letter of a device's name. `console`, `com0` and
    // `lpt0` are no devices and stay. A name of 64 characters is kept whole; from 65 on it is cut
    // and given a tail that tells long names apart.
    const std::vector<std::pair<std::string, std::string>> folders = {
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "%2E%2E%2E"},
        {"Example.COM:443", "_xample.____443"},
        {"example.com.", "example.com%2E"},
        {"aux.example.com", "%61ux.example.com"},
        {"nul", "%6Eul"},
        {"con.", "%63on%2E"},
        {"prn.example", "%70rn.example"},
        {"com0.example", "com0.example"},
        {"lpt0", "lpt0"},
        {"com1", "%63om1"},
        {"lpt9", "%6Cpt9"},
        {"com1:8443", "com1_8443"},
        {"lpt¹.example", "lpt_.example"},
        {"console.example", "console.example"},
        {std::string(64, 'b'), std::string(64, 'b')},
        {std::string(65, 'b'), "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb%74b128f30cf83de43ddf4aafc40c7b50"},
        {std::string(300, 'a') + ".example",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa%4ab450e5573dfd3d296d3efba6d57a98"},
    };
    std::vector<std::string> names;
    for (const auto& [host, name] : folders) {
        queue.push_book(host, small_book(kHorde, kNow));
        names.push_back(name);
    }
    queue.save(clock);

    // Taken as they stand, hosts such as `..` would put books outside `uploads`, so nothing else
    // may appear beside it.
    EXPECT_THAT(must(fs::list(folder.path())), ElementsAre("uploads"));
    EXPECT_THAT(must(fs::list(folder / "uploads")), UnorderedElementsAreArray(names));
    const BookQueue reopened(folder.path(), kNow);
    for (const auto& [host, name] : folders) {
        EXPECT_EQ(reopened.status(host).books, 1u) << host;
    }
}

TEST(BuildUpload, SortsMergesAndLeavesOutWhatTheServiceWouldRefuse) {
    constexpr std::uint64_t kSuffixed = 7 + (1ull << 31);
    // Rows 1 and 3 differ only in their count and merge; the sum stops at UINT32_MAX, so the
    // result equals row 1. Rows 4 to 8 each break one limit and are left out. The total is then 3
    // + UINT32_MAX + 1.
    const std::vector<strip::BookEntry> rows = {
        {kSuffixed, 5, 1, 1, 0}, {9, 5, 1, UINT32_MAX, 0}, {9, 4, 2, 3, 1},
        {9, 5, 1, 2, 0},         {1ull << 31, 5, 1, 1, 0}, {9, 1ull << 53, 1, 1, 0},
        {9, 5, 0, 1, 0},         {9, 6, 1, 0, 0},          {9, 5, 1, 1, 5},
    };
    const api::BookUpload upload = build_upload(kHorde, 1, true, rows).value();
    EXPECT_THAT(upload.entries, ElementsAre(rows[2], rows[1], rows[0]));
    EXPECT_EQ(upload.auctions, 4ull + UINT32_MAX);
    EXPECT_EQ(build_upload(kHorde, 1, true, {rows.back()}), std::nullopt);
}

TEST(BuildUpload, CountsTheLimitAfterMerging) {
    std::vector<strip::BookEntry> rows;
    for (std::uint64_t price = 0; price < 200'000; ++price) rows.push_back({1, price, 1, 1, 0});
    // A repeat of the first row makes 200,001 rows but still 200,000 entries after merging, which
    // is just allowed. Changing its band below keeps it apart and goes one over.
    rows.push_back(rows.front());
    EXPECT_TRUE(build_upload(kHorde, 1, true, rows));
    rows.back().band = 1;
    EXPECT_FALSE(build_upload(kHorde, 1, true, rows));
}

}  // namespace
}  // namespace qvn::app::queue
