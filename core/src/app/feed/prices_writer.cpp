/*
 * Turns a run's state into the addon's prices file. `write_if_due` lets a write through when the
 * state is dirty and the time has come; `write` renders the text, stores it in a blocking job and
 * returns the pause that sets the next attempt. `dirty` stays set after a missing install or a
 * failed store, so the tables are tried again.
 */
#include "app/feed/prices_writer.h"

#include "app/status_updates.h"
#include "prices/app_addon.h"
#include "prices/file.h"

namespace qvn::app::feed {
namespace {

constexpr Duration kWritePause = 60s;
constexpr Duration kPauseAfterFailure = 5s;
constexpr Duration kPauseWithoutInstall = 3s;

prices::PricesFile prices_file(const App& app, const FeedState& state) {
    const Config config = app.config();
    const auto& [on, book, live, stale_minutes] = config.scan;
    const std::chrono::minutes stale(stale_minutes);

    prices::PricesFile file{
        .at = app.clock.now_ms() / 1000,
        .src = prices::PricesFile::Source::app,
        .server = state.base.host,
        .env = state.env,
        .ruleset = config.ruleset,
        .settings = {{.scan = on, .book = book, .live = live, .stale = stale}},
    };
    for (const Market& market : state.markets) {
        // A market whose first snapshot has not loaded is left out rather than written empty.
        if (market.table) file.markets.emplace_back(*market.table);
    }
    return file;
}

std::vector<FeedMarket> summary(const prices::PricesFile& file) {
    std::vector<FeedMarket> markets;
    for (const prices::PricesMarket& table : file.markets) {
        markets.push_back({table.id, table.at, table.scan, table.rows.size()});
    }
    return markets;
}

Result<void> store(const Path& addons, std::string_view version, std::string_view text) {
    TRY(prices::lua::ensure_app_addon(addons, version));
    TRY(prices::lua::write_app_prices(addons, text));
    return {};
}

}  // namespace

Task<> PricesWriter::write_if_due(FeedState& state) {
    if (!state.dirty || app_.clock.now() < next_attempt_) co_return;
    const Duration pause = co_await write(state);
    // Counted from the end of the write, so a slow disk does not eat into the pause.
    next_attempt_ = app_.clock.now() + pause;
}

Task<Duration> PricesWriter::write(FeedState& state) {
    const std::optional<Path> addons = addons_dir_.get();
    no_install_ = !addons;
    if (!addons) {
        set_feed_no_install(app_);
        co_return kPauseWithoutInstall;
    }

    const prices::PricesFile file = prices_file(app_, state);
    const auto text = prices::render_file(file, prices::kAppGlobal);
    if (!text) {
        // The same tables would fail again; their next change tries anew.
        set_feed_error_prices_file(app_, fmt::format("{}", text.error()));
        state.dirty = false;
        co_return Duration::zero();
    }

    const Path path = prices::lua::app_prices_path(*addons);
    // The lambda borrows `addons` and `text`, which live in this coroutine while it awaits the
    // job. The outer result tells whether the job ran, the inner one what `store` returned.
    const auto job =
        co_await app_.runtime.blocking([&] { return store(*addons, app_.version, *text); });
    if (!job) {
        set_feed_error(app_, job.error().message);
        co_return kPauseAfterFailure;
    }
    if (const Result<void>& stored = *job; !stored) {
        set_feed_error_writing(app_, path, stored.error());
        co_return kPauseAfterFailure;
    }

    // The run awaits the write before it changes a table again, so no newer change is cleared
    // here.
    state.dirty = false;
    set_feed_written(app_, summary(file), path, state.standing_error());
    co_return kWritePause;
}

}  // namespace qvn::app::feed
