/*
 * Checks the state that the app's parts share: when watchers are woken, what a change of service
 * resets, and when new settings count. The waits between connection attempts are tested apart from
 * it.
 */
#include "app/backoff.h"
#include "app/fixture.h"
#include "app/status_updates.h"

namespace qvn::app {
namespace {

using SharedState = test::AppTest;
using test::must;

TEST_F(SharedState, AStatusChangeWakesWatchersOnlyWhenItChangedSomething) {
    const api::ServiceBase base{"https://a.example", "a.example"};
    auto watcher = app->status_tick.subscribe();

    set_server(*app, base, true);
    EXPECT_TRUE(watcher.changed().take());
    // Asking whether something changed also uses up the earlier change, so after these three calls
    // a single check is enough: any one of them that woke the watcher would show.
    set_server(*app, base, true);
    pairing_expired(*app, "none is shown");
    clear_pairing(*app);
    EXPECT_FALSE(watcher.changed().take());
}

TEST_F(SharedState, AnotherServiceStartsTheFeedsStatusAfresh) {
    set_server(*app, {"https://a.example", "a.example"}, true);
    apply_server_config(*app, "prod", std::nullopt, true, "https://cdn.example/");
    set_feed_written(*app, {{.id = "market"}}, "Prices.lua", std::nullopt);
    set_token_refused(*app);

    // The feed and the environment go back to their initial values, but the refusal of the token
    // stays.
    set_server(*app, {"https://b.example", "b.example"}, false);

    EXPECT_EQ(app->status().feed, FeedStatus{.mode = "hourly"});
    EXPECT_EQ(app->status().server.env, "unknown");
    EXPECT_TRUE(app->status().server.token_refused);
}

TEST_F(SharedState, SettingsAreAppliedOnlyOnceTheyAreSaved) {
    auto watcher = app->settings_tick.subscribe();
    const Config saved =
        must(app->update_settings({.wow = {{.root = "\u3000 wow ", .flavor = " "}}}));
    EXPECT_EQ(saved.wow, (WowConfig{Path("wow"), std::nullopt, true}));
    EXPECT_EQ(Config::load(app->config_dir), saved);
    EXPECT_TRUE(watcher.changed().take());

    // Puts a folder where the temporary file of the settings would go, so saving fails. The old
    // settings must then stay in force and no watcher may wake.
    folder.write("config/config.toml.tmp/in the way", "");
    EXPECT_FALSE(app->update_settings({.upload = false}));
    EXPECT_EQ(app->config(), saved);
    EXPECT_FALSE(watcher.changed().take());
}

TEST(Backoff, DoublesUpToAMinuteUntilAConnectionHolds) {
    // std::identity returns each wait unchanged, which makes the values exact.
    backoff::Backoff backoff(5s, std::identity());
    const Instant start;
    // The waits fit a doubling from 1 s held between 5 s and 60 s: 1, 2 and 4 are raised to 5,
    // then come 8, 16 and 32, and 64 is cut to 60.
    for (const Millis wait : {5s, 5s, 5s, 8s, 16s, 32s, 60s}) EXPECT_EQ(backoff.next(start), wait);
    EXPECT_EQ(backoff::delay(UINT32_MAX), 60s);

    backoff.connected(start);
    // A connection must hold for a full minute to start the waits afresh: 59 s is too short, 60 s
    // is enough.
    EXPECT_EQ(backoff.next(start + 59s), 60s);
    EXPECT_EQ(backoff.next(start + 1h), 60s) << "only the connection that just failed counts";
    backoff.connected(start);
    EXPECT_EQ(backoff.next(start + 60s), 5s);
}

}  // namespace
}  // namespace qvn::app
