#include "app/server/status_document.h"

#include "app/books.h"
#include "app/fixture.h"
#include "app/status_updates.h"

namespace qvn::app::server {
namespace {

using StatusDocument = test::AppTest;
using test::Json;

TEST_F(StatusDocument, ShowsTheAddonsReportFieldByField) {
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
    EXPECT_EQ(document["pairing"].dump(),
              R"({"code":"c","expires":-1,"state":"waiting","url":"u"})");
    EXPECT_EQ(document["feed"].dump(), R"({"live_connected":false,"markets":[],"mode":""})");
    EXPECT_EQ(document["addon"]["installs"].dump(), R"([["id","folder"]])");
    EXPECT_EQ(document["elsewhere"].dump(), R"([["other.example",0,1]])");
    EXPECT_EQ(document["config"]["wow"].dump(), R"({"flavor":null,"install":true,"root":null})");
}

}  // namespace
}  // namespace qvn::app::server
