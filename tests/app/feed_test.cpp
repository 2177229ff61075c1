#include "app/feed/feed.h"

#include "app/books.h"
#include "app/fixture.h"
#include "base/text.h"

namespace qvn::app {
namespace {

using test::eventually;
using test::Json;
using test::kAlliance;
using test::kHorde;
using test::must;
using testing::Contains;
using testing::HasSubstr;
using testing::Optional;
using testing::SizeIs;
using testing::StartsWith;

constexpr std::string_view kConfig = "/api/v1/config";
// A refresh asks for this list once, however many markets it loads, so the tests count refreshes
// by it.
constexpr std::string_view kMarkets = "/api/v1/ah";
constexpr std::array kLiveFeatures = {"app.live", "prices.live", "live"};
// The clock starts at 10:30 and the check falls at two minutes past the hour, so 11:02 is 32
// minutes away.
constexpr Duration kUntilTheHourlyCheck = 32min;

// Names the addons folder before the worker starts, so that the feed need not wait for one, and
// gives both markets two keys. Later key counts build on those two.
class Feed : public test::ServedAppTest {
protected:
    Feed() {
        app->addons_dir.send(addons);
        for (const std::string& market : {kAlliance, kHorde}) {
            service.control("set-table", {{"market", market}, {"rows", {{1, 10, 1}, {2, 20, 2}}}});
        }
    }

    FeedStatus feed() const { return app->status().feed; }

    // Compares the last write with the present instant of the manual clock. It tells a new write
    // from an old one only if the clock has moved in between; otherwise the earlier write
    // satisfies it at once.
    [[nodiscard]] bool written_now() const {
        return eventually([&] { return feed().written == clock.now_ms(); });
    }

    const Path addons = folder / "AddOns";
};

TEST_F(Feed, LoadsBothMarketsAtOnceAndThenTwoMinutesPastEachHour) {
    start(feed::task);
    ASSERT_TRUE(written_now());
    EXPECT_EQ(feed().mode, "hourly");
    EXPECT_EQ(feed().via, "cdn");
    EXPECT_THAT(feed().markets, SizeIs(2));

    // The 50 keys replace the two of the setup, so the count below shows that the second refresh
    // really fetched the table again.
    service.control("seed", {{"market", kHorde}, {"keys", 50}});
    // Only the CDN's paths answer with HTML, which is no snapshot, so the feed has to turn to the
    // API.
    service.control("fault", {{"path", "/cdn/*"}, {"kind", "html"}});
    ASSERT_TRUE(pass(kUntilTheHourlyCheck));
    ASSERT_TRUE(written_now());
    EXPECT_EQ(feed().via, "api");
    EXPECT_EQ(feed().markets[1].keys, 50u);
    EXPECT_TRUE(sleeps(1h));
}

TEST_F(Feed, AFailedMarketsErrorOutlastsTheWriteOfTheOther) {
    // The pattern matches the market's name in the CDN's paths and in the API's, so the fallback
    // fails as well and the market is left without prices.
    service.control("fault", {{"path", "*alliance*"}, {"status", 502}});
    start(feed::task);
    ASSERT_TRUE(written_now());
    EXPECT_THAT(feed().markets, SizeIs(1));
    EXPECT_THAT(feed().error, Optional(StartsWith(kAlliance + ": 502")));

    service.control("clear-faults");
    // A refresh with a failed market is repeated after five minutes rather than at the next hourly
    // check.
    ASSERT_TRUE(pass(5min));
    ASSERT_TRUE(written_now());
    EXPECT_THAT(feed().markets, SizeIs(2));
    EXPECT_EQ(feed().error, std::nullopt);
}

TEST_F(Feed, WaitsForTheGameAndRetriesAFailedWrite) {
    // Takes back the folder that the fixture announced.
    app->addons_dir.send(std::nullopt);
    start(feed::task);
    ASSERT_TRUE(sleeps(3s));
    EXPECT_EQ(feed().error, "no WoW install found yet: nothing to write the prices into");

    // A plain file where the folder belongs makes the write fail.
    folder.write("AddOns", "a file in the way");
    // The clock stands still here, so it is the new folder that ends the three-second wait and not
    // the time.
    app->addons_dir.send(addons);
    ASSERT_TRUE(sleeps(5s));
    EXPECT_THAT(feed().error, Optional(StartsWith("writing ")));

    must(fs::remove(addons));
    clock.advance(5s);
    ASSERT_TRUE(written_now());
    EXPECT_EQ(feed().error, std::nullopt);
}

TEST_F(Feed, WaitsOnTheMonotonicClockWhenTheWallClockIsSetOnOrBack) {
    struct Step {
        std::string_view what;
        Millis wall;    ///< How far the wall clock is set while the feed waits.
        bool fails;     ///< Whether a market fails at the refresh at the end of the wait.
        Duration then;  ///< The wait after that refresh.
    };
    // From 10:30 the feed waits until two minutes past the hour, and five minutes after a failure.
    // Each refresh aligns the next hourly check to the wall clock as it then reads.
    const Step steps[] = {
        {"back a day before the hourly check", -24h, true, 5min},
        {"ahead a day before a retry", 24h, true, 5min},
        {"back a day before a retry", -24h, false, 50min},
        {"ahead a day before the hourly check", 24h, false, 1h},
    };
    // The wall clock's time of day runs 10:30, 11:02, 11:07, 11:12 and 12:02 through the steps,
    // since the shifts are whole days. Hence the success at 11:12 is followed by 50 minutes and
    // the one at 12:02 by an hour.
    start(feed::task);
    ASSERT_TRUE(written_now());
    Duration waiting = kUntilTheHourlyCheck;
    // The load at the start is the first refresh.
    std::size_t refreshes = 1;
    for (const auto& [what, wall, fails, then] : steps) {
        SCOPED_TRACE(what);
        // Lifts the fault of the step before, so that `fails` alone decides how this refresh ends.
        service.control("clear-faults");
        if (fails) service.control("fault", {{"path", "*alliance*"}, {"status", 502}});
        // The feed is already asleep, so the shift falls within its wait. The wait must still end
        // after the monotonic time it was given.
        clock.shift_wall(wall);
        ASSERT_TRUE(pass(waiting));
        // The feed goes to sleep for this long only after its refresh, so the count below is taken
        // when the refresh is over.
        ASSERT_TRUE(sleeps(then));
        EXPECT_EQ(requests(kMarkets).size(), ++refreshes) << "one refresh, at the end of the wait";
        waiting = then;
    }
}

TEST_F(Feed, RefreshesOnceAnHourWhileTheWallClockDriftsFromTheMonotonicClock) {
    struct Drift {
        std::string_view what;
        Millis wall;    ///< How far the wall clock drifts during the wait.
        Duration then;  ///< The wait after the refresh at its end.
    };
    // In the first round the refresh comes at 11:01:59.8 by the wall clock, and the next is due at
    // 12:02:00, 1 h and 200 ms later. In the second it comes at 12:02:00.2, which leaves 1 h less
    // 200 ms. Taking 11:02:00 as the next check would refresh twice within a second.
    const Drift drifts[] = {
        {"the wall clock falls behind", -200ms, 1h + 200ms},
        {"the wall clock runs ahead", 200ms, 1h - 200ms},
    };
    start(feed::task);
    ASSERT_TRUE(written_now());
    Duration waiting = kUntilTheHourlyCheck;
    std::size_t refreshes = 1;
    for (const auto& [what, wall, then] : drifts) {
        SCOPED_TRACE(what);
        clock.shift_wall(wall);
        ASSERT_TRUE(pass(waiting));
        ASSERT_TRUE(written_now());
        // Past the moment that the wall clock now names as two minutes past the hour.
        clock.advance(1s);
        // What is left of the wait once that second has gone.
        ASSERT_TRUE(sleeps(then - 1s));
        EXPECT_EQ(requests(kMarkets).size(), ++refreshes);
        // `refreshes` was raised in the line above, so this expects one snapshot for each of the
        // two markets in each refresh.
        EXPECT_EQ(requests("/cdn/snap/v1/*.json.gz").size(), 2 * refreshes) << "both markets";
        waiting = then - 1s;
    }
}

TEST_F(Feed, RefreshesWithinAMinuteOfWakingFromASleep) {
    start(feed::task);
    ASSERT_TRUE(written_now());
    // Asleep, the monotonic clock may stand still: only the wall clock moves on.
    clock.shift_wall(8h);
    // The feed looks at both clocks once a minute. The wall clock has gained eight hours on the
    // monotonic one, which tells it of the sleep.
    ASSERT_TRUE(pass(1min));
    requests(kMarkets, 2);
    ASSERT_TRUE(written_now());
    EXPECT_EQ(requests("/cdn/snap/v1/*.json.gz").size(), 4u) << "both markets";

    clock.shift_wall(5s);
    ASSERT_TRUE(pass(1min));
    // The next minute's sleep shows that the feed has looked at the clocks and gone back to
    // waiting. Counting before that could miss a refresh about to start.
    ASSERT_TRUE(sleeps(1min));
    EXPECT_EQ(requests(kMarkets).size(), 2u) << "a clock set on by seconds is no sleep";

    // A sleep in the middle of a refresh is over when it ends, and its wait starts from then.
    service.control("fault", {{"path", kMarkets}, {"kind", "stall"}, {"times", 1}});
    clock.shift_wall(8h);
    ASSERT_TRUE(pass(1min));
    // The third refresh now hangs on its list of markets, so the next shift falls in the middle of
    // it.
    requests(kMarkets, 3);
    clock.shift_wall(8h);
    // Lets the stalled request go on, and the refresh with it.
    service.control("clear-faults");
    ASSERT_TRUE(written_now());
    // One more look at the clocks has to find nothing new, or the second shift would cause a
    // fourth question.
    ASSERT_TRUE(pass(1min));
    ASSERT_TRUE(sleeps(1min));
    EXPECT_EQ(requests(kMarkets).size(), 3u) << "one refresh for one sleep";
}

TEST_F(Feed, ASettingsChangeStartsAfresh) {
    start(feed::task);
    ASSERT_TRUE(written_now());
    must(app->update_settings({.ruleset = Ruleset::pvp, .scan = {{.stale_minutes = UINT32_MAX}}}));
    // The clock has not moved, so `written_now` would accept the write of the old settings. The
    // new market's id shows that the fresh run has got through.
    ASSERT_TRUE(eventually([&] { return feed().markets[0].id == "forever.pvp.alliance.us"; }));
    // The largest value that the setting can hold comes out as 14400, so the feed caps it on the
    // way to the file.
    EXPECT_THAT(folder.read("AddOns/Quillvane_App/Prices.lua"), HasSubstr("stale = 14400"));
}

TEST_F(Feed, TakesNoPointerOrSnapshotOfAnotherMarketOrFormat) {
    const test::LogCapture log;
    const std::string latest = "/cdn/snap/v1/" + kAlliance + "/latest.json";
    const std::string api_snapshot = "/api/v1/ah/" + kAlliance + "/snapshot";
    // Builds a pointer that is complete in form, so that a wrong version or market is the only
    // ground for refusing it.
    const auto pointer = [](std::uint32_t v, const std::string& market) {
        return Json{{"v", v},
                    {"market", market},
                    {"hour", 0},
                    {"at", kStartMs},
                    {"path", fmt::format("snap/v1/{}/1.json.gz", market)}};
    };
    const Json horde_snapshot = {
        {"v", 1}, {"market", kHorde}, {"at", kStartMs}, {"rows", Json::array()}};
    // The first two cases spoil the pointer, once by its version and once by its market. The third
    // leaves the pointer alone and swaps the snapshot that it leads to.
    const std::tuple<std::string, Json, std::string> cdn_cases[] = {
        {latest, pointer(2, kAlliance), fmt::format("a pointer of {} v2", kAlliance)},
        {latest, pointer(1, kHorde), fmt::format("a pointer of {} v1", kHorde)},
        {"/cdn/snap/v1/" + kAlliance + "/*.json.gz", horde_snapshot,
         fmt::format("asked for {}, got {}", kAlliance, kHorde)},
    };
    start(feed::task);
    ASSERT_TRUE(written_now());
    for (const auto& [path, body, error] : cdn_cases) {
        SCOPED_TRACE(error);
        // Drops the requests of the round before, so that the wait for one API snapshot below can
        // only be met by this round.
        service.control("clear-requests");
        service.control("fault", {{"path", path}, {"body", body}});
        // Starts the feed afresh without moving the clock.
        async::bump_tick(app->settings_tick);
        requests(api_snapshot, 1);
        // Each case has its own error text, so a line logged by an earlier case cannot match.
        EXPECT_TRUE(eventually([&] {
            return log.contains(
                fmt::format("the CDN's snapshot of {}: {}; asking the API", kAlliance, error));
        }));
        service.control("clear-faults");
    }

    // With no pointer the feed turns to the API, whose snapshot is of the wrong market too. No
    // source is left, so the mismatch becomes the feed's error instead of a line in the log.
    service.control("fault", {{"path", latest}, {"status", 404}});
    service.control("fault", {{"path", api_snapshot}, {"body", horde_snapshot}});
    async::bump_tick(app->settings_tick);
    ASSERT_TRUE(eventually([&] { return feed().error.has_value(); }));
    EXPECT_EQ(feed().error, fmt::format("{0}: asked for {0}, got {1}", kAlliance, kHorde));
}

TEST_F(Feed, NamesAFailedRequestWhileTheNextOneHangs) {
    service.control("fault", {{"path", kConfig}, {"kind", "reset"}});
    service.control("fault", {{"path", "/api/v1/me"}, {"kind", "stall"}});
    start(feed::task);
    // The feed now hangs in its second request, so an error seen from here on was shown while that
    // request was still open.
    requests("/api/v1/me", 1);
    ASSERT_TRUE(eventually([&] { return feed().error.has_value(); }));
    EXPECT_THAT(feed().error, Optional(StartsWith("GET /api/v1/config: ")));
    EXPECT_EQ(feed().error, app->status().server.error);
}

TEST_F(Feed, AServiceThatHangsDoesNotHoldUpTheStop) {
    service.control("fault", {{"path", kConfig}, {"kind", "stall"}});
    start(feed::task);
    requests(kConfig, 1);
    // Waits for the worker to end, so a request that ignored the stop would hang the test here.
    stop();
    // A request given up because of the stop is not a failure of the service and leaves no error.
    EXPECT_EQ(app->status().server.error, std::nullopt);
}

// Grants the features and stores a token before the worker starts. Live mode needs both, and
// losing either sends the feed back to hourly.
class LiveFeed : public Feed {
protected:
    LiveFeed() {
        service.control("configure", {{"features", kLiveFeatures}});
        pair();
    }

    // The tests pass keys above 2, which the table does not hold yet, so a call raises the Horde's
    // count by one.
    void add_key(std::uint64_t key) {
        service.control("change", {{"market", kHorde}, {"rows", {{key, 100, 1}}}});
    }

    // There is one socket for each market. This asks the service and not the feed, whose
    // `live_connected` may follow a little later.
    void connected() { service.control("sockets", {{"atLeast", 2}}); }

    /// Waits until the feed's run number `run` has asked for the configuration, loaded the prices
    /// and heard from a live connection.
    [[nodiscard]] bool listens(std::size_t run) {
        // Counting the questions comes first: without it, the connection of the run before could
        // pass for that of this one.
        requests(kConfig, static_cast<int>(run));
        return eventually([&] { return feed().live_connected; });
    }

    /// Ends the runs that listen, as a change of the account's roles does.
    void send_roles() { service.control("features", {{"features", kLiveFeatures}}); }
};

TEST_F(LiveFeed, WritesAnnouncedChangesAtMostOnceAMinuteAcrossADroppedConnection) {
    start(feed::task);
    ASSERT_TRUE(written_now());
    connected();
    EXPECT_EQ(feed().mode, "live");
    ASSERT_TRUE(eventually([&] { return feed().live_connected; }));

    // A message that cannot be parsed must neither end the connection nor keep the next change
    // from being written.
    service.control("send", {{"message", "not JSON"}});
    add_key(3);
    // The wait for the write, beside the minute's look at the clocks.
    ASSERT_TRUE(eventually([&] { return std::ranges::count(clock.sleeps(), Duration(60s)) == 2; }));
    // The change is known but held back, so the status still shows the two keys of the last write.
    EXPECT_EQ(feed().markets[1].keys, 2u);
    clock.advance(60s);
    ASSERT_TRUE(written_now());
    EXPECT_EQ(feed().markets[1].keys, 3u);

    service.control("drop-sockets", {{"market", kHorde}});
    ASSERT_TRUE(eventually([&] { return !feed().live_connected; }));
    // Made while the Horde's connection is down, so the feed can learn of it only by catching up
    // after it reconnects.
    add_key(4);
    // The first wait before reconnecting.
    ASSERT_TRUE(pass(1s));
    // The last write was 60 s before the end of this wait, 1 s + 59 s. Reconnecting does not start
    // the minute anew.
    ASSERT_TRUE(pass(59s));
    ASSERT_TRUE(written_now());
    EXPECT_EQ(feed().markets[1].keys, 4u);

    stop();
    service.control("sockets", {{"atMost", 0}});
    EXPECT_FALSE(feed().live_connected);
}

TEST_F(LiveFeed, AsksAgainForAMarketLeftBehindAndShowsWhyUntilItCatchesUp) {
    const std::string table = "/api/v1/ah/" + kHorde;
    const auto behind = Optional(StartsWith(kHorde + ": 503"));
    start(feed::task);
    ASSERT_TRUE(written_now());
    connected();
    // Waits for the questions that follow each connection, so that none of them arrives after the
    // requests are cleared and spoils the counts.
    for (const std::string& market : {kAlliance, kHorde}) requests("/api/v1/ah/" + market, 2);

    // Both the change files of the Horde and its rows fail.
    const auto outage = [&] {
        service.control("fault", {{"path", "/cdn/live/v1/" + kHorde + "/*"}, {"status", 503}});
        service.control("fault", {{"path", table}, {"status", 503}});
        service.control("clear-requests");
    };
    outage();
    const test::LogCapture log;
    add_key(3);
    std::size_t asked = 0;
    // Each failed try doubles the wait. The tries follow the news at 0, 1, 3, 7 and 15 s, and the
    // loop ends at 31 s.
    for (const Duration pause : {1s, 2s, 4s, 8s, 16s}) {
        // The feed sleeps only when the try has failed, so its request is already counted and its
        // error shown.
        ASSERT_TRUE(sleeps(pause));
        EXPECT_EQ(requests(table).size(), ++asked);
        EXPECT_THAT(feed().error, behind);
        clock.advance(pause);
    }

    // 31 s on, the next try is 32 s away. The other market's news is written at the minute, and
    // the error stays.
    service.control("change", {{"market", kAlliance}, {"rows", {{9, 90, 1}}}});
    // 31 s + 29 s make up the minute since the first write.
    ASSERT_TRUE(pass(29s));
    ASSERT_TRUE(written_now());
    EXPECT_THAT(feed().error, behind);

    service.control("clear-faults");
    // The try due 32 s after the last one has 3 s left, since 29 s have gone by.
    ASSERT_TRUE(pass(3s));
    ASSERT_TRUE(eventually([&] { return !feed().error.has_value(); }));
    // The last write was at 60 s and the Horde caught up at 63 s, so the next write may come at
    // 120 s.
    ASSERT_TRUE(pass(57s));
    ASSERT_TRUE(written_now());
    EXPECT_EQ(feed().markets[1].keys, 3u);
    EXPECT_EQ(feed().error, std::nullopt);
    // The trouble was said once, however often the market was asked again.
    EXPECT_THAT(text::split(log.text(), '\n'),
                Contains(HasSubstr(" INFO qvn::app::feed: feed: " + kHorde + ": ")).Times(1));

    // The next outage is paced from its start.
    outage();
    add_key(4);
    // A back-off carried over from the first outage would sleep far longer than a second here.
    ASSERT_TRUE(sleeps(1s));
    EXPECT_EQ(requests(table).size(), 1u);
    EXPECT_THAT(feed().error, behind);
}

TEST_F(LiveFeed, LosingTheFeaturesOrTheTokenFallsBackToHourly) {
    const auto mode_becomes = [&](std::string_view mode) {
        return eventually([&] { return feed().mode == mode; });
    };
    start(feed::task);
    connected();
    // Leaves out `prices.live`, which the feed needs for live prices.
    service.control("features", {{"features", {"app.live", "live"}}});
    ASSERT_TRUE(mode_becomes("hourly"));
    // The old sockets must be gone first, or `connected` below could count them as the new ones.
    service.control("sockets", {{"atMost", 0}});

    service.control("configure", {{"features", kLiveFeatures}});
    // Back in hourly mode the feed is not listening for new features, so the tick makes it ask
    // about the account now.
    async::bump_tick(app->settings_tick);
    connected();
    service.control("revoke-token");
    ASSERT_TRUE(mode_becomes("hourly"));
    EXPECT_TRUE(app->status().server.token_refused);
}

TEST_F(LiveFeed, IgnoresNewsOfMarketsOutsideTheRun) {
    start(feed::task);
    ASSERT_TRUE(written_now());
    connected();
    // Each market's hello is followed by a question for its files and then for its rows.
    for (const std::string& market : {kAlliance, kHorde}) requests("/api/v1/ah/" + market, 2);
    // What the two connections asked at their start is over, so a request after this would be due
    // to the foreign news.
    service.control("clear-requests");

    const std::string other = "forever.pvp.horde.us";
    const Json hello = {{"t", "hello"},
                        {"market", other},
                        {"seq", 5},
                        {"changes", {{5, service.origin() + "/cdn/5.json"}}}};
    // Sent over the Horde's own socket, so only the market named in the message tells that it is
    // foreign.
    service.control("send", {{"market", kHorde}, {"message", hello}});
    service.control("send", {{"market", kHorde},
                             {"message", {{"t", "ah"}, {"market", other}, {"seq", 6}, {"at", 1}}}});
    // Follows the foreign messages on the same socket, so once this key is written they have been
    // dealt with too.
    add_key(3);
    ASSERT_TRUE(pass(60s));
    ASSERT_TRUE(written_now());
    EXPECT_EQ(feed().markets[1].keys, 3u);
    EXPECT_THAT(requests("/api/v1/*"), testing::IsEmpty()) << "no file list and no table";
}

TEST_F(LiveFeed, RunsThatTheLiveServiceEndsAtOnceWaitByTheBackOff) {
    // Two ways to end a run as soon as it goes live: the connection is refused, or it opens and
    // news of the roles arrives at once.
    const std::pair<std::string_view, Json> services[] = {
        {"fault", {{"path", "/api/v1/live"}, {"status", 403}}},
        {"configure", {{"rolesOnConnect", true}}},
    };
    start(feed::task);
    connected();
    for (const auto& [control, arguments] : services) {
        SCOPED_TRACE(control);
        service.control(control, arguments);
        service.control("clear-requests");
        async::bump_tick(app->settings_tick);

        // The first of them may mean that the account changed, and is followed at once.
        std::size_t runs = 2;
        for (const Duration pause : {1s, 2s, 4s}) {
            ASSERT_TRUE(sleeps(pause));
            EXPECT_EQ(requests(kConfig).size(), runs++);
            clock.advance(pause);
        }
        ASSERT_TRUE(sleeps(8s));
        service.control("clear-faults");
        service.control("configure", {{"rolesOnConnect", false}});
        // Ends the eight-second wait without moving the clock. The back-off starts over as well,
        // since the second service is again met with a pause of 1 s.
        async::bump_tick(app->settings_tick);
        connected();
    }
}

TEST_F(LiveFeed, ARunThatTheServiceEndsCountsItsMinuteFromTheEndOfItsFirstRefresh) {
    struct Case {
        std::string_view what;
        Duration refresh;  ///< How long the run's first refresh takes.
        Duration then;     ///< How long the run goes on after it.
        bool waits;        ///< Whether the next run waits.
    };
    // The first run lasts two minutes in all but ends right after its refresh, so it still counts
    // as short. The other two mark the limit: 59.999 s is short and 60 s is not.
    const Case cases[] = {
        {"a slow refresh, then roles at once", 2min, 0s, true},
        {"roles just under a minute after the refresh", 0s, 60s - 1ms, true},
        {"roles a minute after the refresh", 0s, 60s, false},
    };
    const std::string pointer = "/cdn/snap/v1/" + kHorde + "/latest.json";
    // Whether the feed waits before the run after number `run`, rather than start it at once.
    const auto waits_after = [&](std::size_t run) {
        std::optional<bool> waits;
        EXPECT_TRUE(eventually([&] {
            if (requests(kConfig).size() > run) {
                waits = false;
            } else if (std::ranges::count(clock.sleeps(), Duration(1s)) > 0) {
                waits = true;
            }
            return waits.has_value();
        }));
        return waits;
    };

    start(feed::task);
    std::size_t run = 1;
    for (const auto& [what, refresh, then, waits] : cases) {
        SCOPED_TRACE(what);
        // The settings end one run and the service the next at once, which is followed at once
        // since it is the first. The case is the run after that.
        ASSERT_TRUE(listens(run));
        async::bump_tick(app->settings_tick);
        ASSERT_TRUE(listens(++run));
        // Counted before the next run, so that its stalled request can be told from the earlier
        // ones.
        const auto pointers = static_cast<int>(requests(pointer).size());
        if (refresh > 0s) {
            service.control("fault", {{"path", pointer}, {"kind", "stall"}, {"times", 1}});
        }
        send_roles();

        if (refresh > 0s) {
            requests(pointer, pointers + 1);
            // Time passes while the pointer's request hangs, which makes the refresh last this
            // long.
            clock.advance(refresh);
            service.control("clear-faults");
        }
        ASSERT_TRUE(listens(++run));
        clock.advance(then);
        send_roles();
        EXPECT_THAT(waits_after(run), Optional(waits));
        // Lets the waiting run start, since the next case begins by listening to it.
        if (waits) clock.advance(1s);
        ++run;
    }
}

TEST_F(LiveFeed, ARefusedTokenIsAnAnswerAndIsNotAskedAboutAgain) {
    service.control("revoke-token");
    // The first question gets no answer about the account, so the feed has a reason to ask again
    // after five minutes.
    service.control("fault", {{"path", kConfig}, {"status", 503}, {"times", 1}});
    start(feed::task);
    ASSERT_TRUE(pass(5min));
    // The remaining 27 minutes pass as one sleep. A feed still asking about the account would
    // sleep for five minutes instead.
    ASSERT_TRUE(pass(kUntilTheHourlyCheck - 5min));
    ASSERT_TRUE(written_now());

    // The failed question and its repeat. The hourly refresh adds none.
    EXPECT_EQ(requests(kConfig).size(), 2u);
    EXPECT_EQ(feed().via, "cdn");
    EXPECT_EQ(app->status().server.error, std::nullopt);
    EXPECT_TRUE(app->status().server.token_refused);
}

TEST_F(LiveFeed, GoesLiveByItselfWhenTheServiceWasDownAtTheStart) {
    service.control("down");
    start(feed::task);
    ASSERT_TRUE(sleeps(5min));
    EXPECT_THAT(app->status().server.error, Optional(StartsWith("GET /api/v1/me: ")));

    service.control("up");
    // No setting changes here: the retry alone finds the service and brings the feed live.
    clock.advance(5min);
    ASSERT_TRUE(written_now());
    connected();
    EXPECT_EQ(app->status().server.error, std::nullopt);
    EXPECT_EQ(feed().via, "cdn");
}

TEST_F(LiveFeed, AsksAboutTheAccountEveryFiveMinutesWithoutFetchingThePricesEachTime) {
    // Fails the questions at the start and at five minutes, so the one at ten minutes is the first
    // to be answered.
    service.control("fault", {{"path", "/api/v1/me"}, {"status", 503}, {"times", 2}});
    start(feed::task);
    ASSERT_TRUE(pass(5min));
    ASSERT_TRUE(sleeps(5min));
    // The prices loaded at the start are kept, so the second question about the account brings no
    // second refresh.
    EXPECT_EQ(requests("/api/v1/ah").size(), 1u);

    clock.advance(5min);
    connected();
    EXPECT_EQ(app->status().server.error, std::nullopt);
}

}  // namespace
}  // namespace qvn::app
