/*
 * Runs one session with the service, from introduction to restart. `follow` asks for the service's
 * configuration and the account, loads a snapshot of each market, and then loops: write, wait,
 * handle what woke it, refresh if due, retry the markets that lag. Live connections are tasks of
 * their own and hand their news over through `events_`, so the run takes it one event at a time.
 * Deadlines are kept on the monotonic clock and checked anew on each pass, whichever wait ended.
 * Failed requests do not end the run; they become errors to show and times to retry.
 */
#include "app/feed/run.h"

#include <algorithm>

#include "app/feed/source.h"
#include "app/feed/sync.h"
#include "app/status_updates.h"
#include "base/log.h"
#include "os/heap.h"
#include "prices/schedule.h"

namespace qvn::app::feed {
namespace {

constexpr Logger kLog{"qvn::app::feed"};
constexpr std::size_t kEventCapacity = 64;
constexpr Millis kRefreshRetryPause = 5min;
constexpr Millis kLeastCatchUpPause = 1s;
/// On some systems the monotonic clock stands still while the PC sleeps, so a wait counted on it
/// ends as much later as the sleep lasted. A look at both clocks every minute notices the sleep
/// soon after the PC wakes, for the cost of a pass of the loop that finds nothing due.
constexpr Duration kSleepWatch = 1min;

FeedState initial_state(const App& app) {
    const Config config = app.config();
    FeedState state{.base = api::client::service_base(config)};
    state.token = app.tokens->load(state.base);
    for (const auto [faction, ruleset] : market_pairs(config.ruleset)) {
        state.markets.push_back({.id = market_id(faction, ruleset)});
    }
    return state;
}

std::optional<std::int64_t> book_time(const api::ApiResult<api::MarketsAnswer>& list,
                                      const std::string& market) {
    if (!list) return std::nullopt;
    const auto found = std::ranges::find(list->markets, market, &api::MarketSummary::market);
    return found == list->markets.end() ? std::nullopt : found->book;
}

}  // namespace

Run::Run(std::shared_ptr<App> app)
    : app_(std::move(app)), state_(initial_state(*app_)), writer_(*app_), events_(kEventCapacity) {}

Run::~Run() {
    // The live tasks hold their own share of the app and may outlast the run for a moment. The
    // signal ends them, and the status is set here because their events are no longer handled.
    stop_live_.send(true);
    set_live_disconnected(*app_);
}

Task<Run::End> Run::follow(async::TickReceiver& settings) {
    async::Clock& clock = app_->clock;
    set_server(*app_, state_.base, state_.token.has_value());
    adopt(co_await introduce());
    co_await refresh();

    for (;;) {
        co_await writer_.write_if_due(state_);

        // The enumerators stand in the order of the events below. `timer`, `watch` and `write`
        // need no branch: the checks further down and at the top of the loop find what is due.
        enum class Wake { timer, watch, write, install, event, settings };
        const Wake wake = co_await async::select<Wake>(
            clock.at(next_catch_up(due())), clock.after(kSleepWatch),
            async::only_if(state_.dirty, writer_.due()), writer_.install_found(), events_.ready(),
            settings.changed());
        if (wake == Wake::settings) co_return End::restart;
        // Comes before the checks of the deadlines, which it may bring forward.
        notice_sleep();
        if (wake == Wake::install) writer_.make_due();
        if (wake == Wake::event) {
            if (const auto end = co_await handle(*events_.receive())) co_return *end;
        }

        if (clock.now() >= due()) {
            // At login the program is often up before the network is.
            if (!introduced_) {
                // An incomplete answer is dropped, so that it does not replace the parts that an
                // earlier one gave.
                if (const Introduction again = co_await introduce(); again.complete) adopt(again);
            }
            // A completed introduction calls for a refresh at once, since it may have changed the
            // CDN or put the run into live mode; without one, only the refresh's own time counts.
            if (introduced_ || clock.now() >= next_refresh_) co_await refresh();
        }
        co_await catch_up_where_due();
    }
}

Instant Run::due() const {
    return introduced_ ? next_refresh_ : std::min(next_refresh_, ask_again_);
}

Instant Run::first_refreshed() const {
    return first_refreshed_.value_or(app_->clock.now());
}

Task<Run::Introduction> Run::introduce() {
    const api::ServiceClient& client = app_->web_client;
    Introduction introduction;

    const auto config = co_await client.config(state_.base);
    if (config) {
        introduction.env = config->env;
        introduction.cdn = source::cdn_base(config->cdn_base);
    } else {
        show_as_feed_error(set_server_error_config(*app_, config.error()));
    }

    auto me = co_await client.me(state_.base, state_.token);
    // A refused token is reported and the question repeated without it, so the introduction can
    // still be completed.
    if (!me && me.error().status == 401 && state_.token) {
        set_token_refused(*app_);
        me = co_await client.me(state_.base, std::nullopt);
    } else if (!me) {
        show_as_feed_error(set_server_error_me(*app_, me.error()));
    }
    introduction.complete = config && me;
    ask_again_ = app_->clock.now() + kRefreshRetryPause;
    if (me) introduction.me = *std::move(me);
    co_return introduction;
}

void Run::show_as_feed_error(std::string error) {
    // Once a refresh has ended, the feed has its own outcome to show, and this error must not
    // cover it.
    if (!first_refreshed_) set_feed_error(*app_, std::move(error));
}

void Run::adopt(const Introduction& introduction) {
    const auto& [env, cdn, me, complete] = introduction;
    state_.env = env;
    state_.cdn = cdn;
    introduced_ = complete;
    if (complete) clear_server_error(*app_);

    // `live_mode` is latched below, so a later introduction spawns no second set of connections.
    const bool goes_live =
        !state_.live_mode && state_.token && me && prices::has_live_features(me->features);
    state_.live_mode = state_.live_mode || goes_live;
    apply_server_config(*app_, env, me, state_.live_mode, cdn);
    if (!goes_live) return;

    for (const Market& market : state_.markets) {
        app_->runtime.spawn(live::run(app_, {state_.base, *state_.token, market.id,
                                             events_.sender(), stop_live_.subscribe()}));
    }
}

Task<> Run::refresh() {
    const async::Clock& clock = app_->clock;
    // Only a refresh that the hourly schedule started answers its check.
    const auto answered = clock.now() >= next_refresh_ ? next_check_ : std::nullopt;
    // A failed list costs only the book times, so the refresh goes on without them.
    const auto list = co_await app_->web_client.markets(state_.base, state_.token);
    if (!list) kLog.debug("feed: GET /api/v1/ah: {}", list.error());

    state_.refresh_error.reset();
    for (Market& market : state_.markets) {
        co_await refresh_market(market, book_time(list, market.id));
    }
    // A snapshot's history was a small block for each key.
    os::trim_heap();

    if (!first_refreshed_) first_refreshed_ = clock.now();
    // One failed market is enough to bring the whole refresh back in 5 minutes instead of at the
    // next hourly check.
    if (state_.refresh_error) {
        next_refresh_ = clock.now() + kRefreshRetryPause;
        next_check_.reset();
    } else {
        show_standing_error();
        // The wait is aligned once, by the wall clock as it reads now. If that clock is set on or
        // back meanwhile, the next refresh still comes within the hour, and aligns anew.
        const std::int64_t now_ms = clock.now_ms();
        next_check_ = prices::next_hourly_check(now_ms, answered);
        next_refresh_ = clock.now() + prices::delay_until(*next_check_, now_ms);
    }
    // Every wait was set from the clocks as they read now, so a sleep before now is owed nothing.
    last_look_ = {clock.now(), clock.now_ms()};
}

Task<> Run::refresh_market(Market& market, std::optional<std::int64_t> book_time) {
    const api::ServiceClient& client = app_->web_client;
    if (const auto loaded = co_await source::load_snapshot(client, state_, market.id)) {
        set_feed_via(*app_, loaded->via);
        market.table = prices::market_from_answer(loaded->snapshot, book_time);
        market.since = loaded->snapshot.at;
        state_.dirty = true;
    } else {
        kLog.info("feed: the snapshot of {} from {}: {}", market.id, state_.base.host,
                  loaded.error());
        state_.refresh_error = set_feed_error_context(*app_, market.id, loaded.error());
        co_return;
    }
    if (!state_.live_mode) co_return;

    // A snapshot is up to an hour old, and does not say which changes it holds.
    market.live.applied.reset();
    co_await catch_up(market, market.live.target != 0);
}

// Brings one market's table up to date, through `sync_market` when files were announced and
// `fetch_table` otherwise. A failure is not returned: it is kept in `market.behind` with a retry
// time, and with `announced`, so that the retry takes the same way.
Task<> Run::catch_up(Market& market, bool announced) {
    const api::ServiceClient& client = app_->web_client;
    api::ApiResult<void> caught_up;
    if (announced) {
        caught_up = co_await sync_market(client, state_, market);
    } else if (const auto fetched = co_await fetch_table(client, state_, market); !fetched) {
        caught_up = std::unexpected(fetched.error());
    }

    if (caught_up) {
        if (market.behind) {
            market.behind.reset();
            show_standing_error();
        }
        co_return;
    }
    // Made at the first failure and kept through the next ones, so that the pauses can grow: the
    // first is 1 s, as ceiling and floor meet there, the second 1 to 2 s, the third 1 to 4 s.
    // Success drops it, and the count with it.
    if (!market.behind) market.behind.emplace(backoff::Backoff(kLeastCatchUpPause, app_->random));
    Behind& behind = *market.behind;
    const Instant now = app_->clock.now();
    behind.error = set_feed_error_context(*app_, market.id, caught_up.error());
    behind.retry = now + behind.pauses.next(now);
    behind.announced = announced;
}

Task<> Run::catch_up_where_due() {
    for (Market& market : state_.markets) {
        if (market.behind && app_->clock.now() >= market.behind->retry) {
            co_await catch_up(market, market.behind->announced);
        }
    }
}

Instant Run::next_catch_up(Instant deadline) const {
    for (const Market& market : state_.markets) {
        if (market.behind) deadline = std::min(deadline, market.behind->retry);
    }
    return deadline;
}

void Run::show_standing_error() {
    if (auto error = state_.standing_error()) {
        set_feed_error(*app_, *std::move(error));
    } else {
        clear_feed_error(*app_);
    }
}

// Brings the deadlines forward by the time slept. After an hour asleep, a refresh that was 40
// minutes off is 20 minutes overdue, and the same pass of the loop runs it. The retries in
// `behind` are left as they are, since their pauses never exceed a minute.
void Run::notice_sleep() {
    const async::Clock& clock = app_->clock;
    const Look look{clock.now(), clock.now_ms()};
    const auto asleep =
        prices::time_asleep(look.at - last_look_.at, Millis(look.wall_ms - last_look_.wall_ms));
    // Stored even when no sleep was found, so that each look measures only the time since the
    // last.
    last_look_ = look;
    if (!asleep) return;
    next_refresh_ -= *asleep;
    ask_again_ -= *asleep;
}

Task<std::optional<Run::End>> Run::handle(live::LiveEvent event) {
    // A run loads its token once, at its start, so ending this one lets the next begin with the
    // current token.
    if (std::holds_alternative<live::Roles>(event) ||
        std::holds_alternative<live::Refused>(event)) {
        co_return End::by_service;
    }

    if (auto* const hello = std::get_if<live::Hello>(&event)) {
        co_await announce(hello->market,
                          {hello->seq, hello->checkpoint, std::move(hello->changes)});
    } else if (const auto* const change = std::get_if<live::Ah>(&event)) {
        api::LiveFiles files{.seq = change->seq};
        if (change->url) files.changes.push_back({change->seq, *change->url});
        co_await announce(change->market, std::move(files));
    } else if (std::holds_alternative<live::Connected>(event)) {
        set_live_connected(*app_);
    } else {
        set_live_disconnected(*app_);
    }
    co_return std::nullopt;
}

Task<> Run::announce(const std::string& market_id, api::LiveFiles files) {
    const auto market = std::ranges::find(state_.markets, market_id, &Market::id);
    if (market == state_.markets.end()) co_return;

    market->live.announce(files.seq, files.changes, files.checkpoint);
    // Without a table the announcement is only noted; `refresh_market` catches up once a snapshot
    // has loaded.
    if (market->table) co_await catch_up(*market, true);
}

}  // namespace qvn::app::feed
