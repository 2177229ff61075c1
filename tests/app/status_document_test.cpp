/*
 * Puts known values into an app, through its screen channel, update functions and queue, and
 * compares the JSON that `status_document` makes of them. The document is built anew at each call,
 * so a test can change the state and ask again. Many checks compare dumped text in full, so that
 * an extra key fails as surely as a wrong value.
 */
#include "app/server/status_document.h"

#include "app/books.h"
#include "app/fixture.h"
#include "app/status_updates.h"

namespace qvn::app::server {
namespace {

using StatusDocument = test::AppTest;
using test::Json;

TEST_F(StatusDocument, ShowsTheAddonsReportFieldByField) {
    // Nearly every plain number is different, so two fields swapped in the document would show.
    // The bit fields mix set and clear bits for the same reason.
    screen.send({
        .strip = capture::StripState::stale,
        .addon = {{.addon_build = 2,
                   .faction = 2,
                   .ruleset = 2,
                   .tables = 0b10110,
                   .flags = 0b1010010101,
                   .server_time = 1,
                   .main_at = 2,
                   .app_at = 3,
                   .last_scan_at = 4,
                   .last_book_at = 5,
                   .phase = 6,
                   .last_result = 7,
                   .progress = 8,
                   .total = 9,
                   .last_items = 10,
                   .backoff = 11,
                   .transfer = 12,
                   .sent = 13,
                   .chunks = 14,
                   .passes = 0x21,
                   .stale = 15}},
        .transfers = {.refused = 16, .receiving = {{17, 18}}},
        .hdr = true,
        .color_shift = 19,
        .last_color_error = 20,
        .crc_fail = 21,
    });

    // Bits are read from the lowest up. `tables` 0b10110 gives main false, app true, appInUse
    // true, appInvalid false, mainInvalid true; `flags` runs the same way from standingDown to
    // appLoaded. `passes` 0x21 holds two numbers: the low four bits are the current pass, 1, and
    // the high four the number of passes, 2.
    EXPECT_EQ(status_document(*app)["game"], Json::parse(R"({
        "strip": "stale", "captureError": null, "hdr": true, "rulesetMismatch": true, "refused": 16,
        "receiving": {"held": 17, "of": 18}, "colorShift": 19, "lastColorError": 20, "crcFail": 21,
        "addon": {
            "addonBuild": 2, "faction": "Horde", "ruleset": "pvp",
            "tables": {"main": false, "app": true, "appInUse": true, "appInvalid": false,
                       "mainInvalid": true, "mainAt": 2, "appAt": 3},
            "standingDown": true, "ahOpen": false, "inCombat": true, "scanOn": false,
            "bookOn": true, "liveOn": false, "throttled": false, "missingApi": true,
            "errors": false, "appLoaded": true,
            "serverTime": 1, "lastScanAt": 4, "lastBookAt": 5, "phase": 6, "lastResult": 7,
            "progress": 8, "total": 9, "lastItems": 10, "backoff": 11, "staleMinutes": 15,
            "transfer": {"id": 12, "sent": 13, "chunks": 14, "pass": 1, "passes": 2}}})"));

    // Faction 3 and ruleset 4 have no name, so both are written as null instead of a guess. An
    // unknown ruleset is not reported as a mismatch, and without a transfer there is null rather
    // than an object of zeros.
    screen.send({.addon = {{.faction = 3, .ruleset = 4}}});
    const Json game = status_document(*app)["game"];
    EXPECT_EQ(game["rulesetMismatch"], false);
    for (const char* key : {"faction", "ruleset", "transfer"}) {
        EXPECT_EQ(game["addon"].at(key), nullptr);
    }
}

TEST_F(StatusDocument, LeavesOutWhatIsAbsentOrSecretAndKeepsListsAsLists) {
    start_pairing(*app, {.code = "c", .url = "u", .pair_id = "secret", .expires = -1});
    set_addon_status(*app, {.installs = {{"id", "folder"}}});
    app->queue.push_book("other.example", test::small_book(test::kHorde, kStartMs));

    const Json document = status_document(*app);
    // The whole object is compared, so the `pair_id` given above would be noticed if it were
    // written under any key.
    EXPECT_EQ(document["pairing"].dump(),
              R"({"code":"c","expires":-1,"state":"waiting","url":"u"})");
    EXPECT_EQ(document["feed"].dump(), R"({"live_connected":false,"markets":[],"mode":""})");
    // A list of one pair of strings could easily turn into the object {"id":"folder"}; readers
    // rely on a list within a list.
    EXPECT_EQ(document["addon"]["installs"].dump(), R"([["id","folder"]])");
    // The order is host, batches of names, books.
    EXPECT_EQ(document["elsewhere"].dump(), R"([["other.example",0,1]])");
    EXPECT_EQ(document["config"]["wow"].dump(), R"({"flavor":null,"install":true,"root":null})");
}

TEST_F(StatusDocument, WritesWhatEachPartHolds) {
    start_pairing(*app, {.code = "c", .url = "u", .pair_id = "p", .expires = 1});
    // The id has to be the one that pairing started with, "p", for the failure to be matched to it
    // here.
    pairing_finished(*app, "p", fail("the store is locked"));
    record_book(*app, {.at = 1'767'263'400, .auctions = 7});
    set_addon_status(*app, {.note = "in use by another program"});
    // Negative times must come out with their sign and not wrap to huge unsigned numbers.
    set_feed_written(*app, {{.id = "m", .at = -1, .scan = -86'400, .keys = 3}}, "Prices.lua",
                     std::nullopt);

    const Json document = status_document(*app);
    EXPECT_EQ(
        document["pairing"].dump(),
        R"({"code":"c","error":"the store is locked","expires":1,"state":"failed","url":"u"})");
    EXPECT_EQ(document["scans"].dump(),
              R"({"books":1,"last_book":1767263400,"last_book_auctions":7})");
    EXPECT_EQ(document["addon"].at("note"), "in use by another program");
    EXPECT_EQ(document["feed"]["markets"].dump(), R"([{"at":-1,"id":"m","keys":3,"scan":-86400}])");
}

TEST_F(StatusDocument, WritesTheLastAnswerWithItsReasonWhenItHasOne) {
    // The document's queue part is about the configured service, so the book has to be pushed for
    // that same host.
    const std::string host = api::client::service_base(app->config()).host;
    for (const auto& [answer, written] : std::vector<std::pair<api::UploadAnswer, std::string>>{
             {{.at = 5, .credited = false, .reason = "a duplicate"},
              R"({"at":5,"credited":false,"reason":"a duplicate"})"},
             {{.at = -6, .credited = true}, R"({"at":-6,"credited":true})"},
         }) {
        // The first round settles its book as sent, so the second must push again; otherwise
        // `next_book` would have nothing to give and `*book` would be invalid.
        app->queue.push_book(host, test::small_book(test::kHorde, kStartMs));
        const auto book = app->queue.next_book(host, clock);
        app->queue.book_result(host, *book, queue::BookOutcome::Sent, clock, answer);
        // Without a reason the key is missing altogether, not null as absent values are elsewhere
        // in the document.
        EXPECT_EQ(status_document(*app)["queue"]["last_answer"].dump(), written);
    }
}

}  // namespace
}  // namespace qvn::app::server
