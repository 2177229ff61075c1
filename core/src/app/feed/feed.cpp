#include "app/feed/feed.h"

#include "app/backoff.h"
#include "app/feed/run.h"

namespace qvn::app::feed {
namespace {

constexpr Millis kLeastPause = 1s;

/// When the service ends a run this long after its first refresh, that has nothing to do with the
/// run before.
constexpr auto kSettledRun = 60s;

/// Follows one run to its end, and tells whether the service ended it so soon that the run did
/// little but download. The run's live connections end with it.
Task<bool> ends_early(std::shared_ptr<App> app, async::TickReceiver& settings) {
    Run run(app);
    const bool by_service = co_await run.follow(settings) == Run::End::by_service;
    // The first refresh loads every snapshot, which may take minutes, and the live connections
    // open while it runs, so their news waits for its end.
    co_return by_service && app->clock.now() - run.first_refreshed() < kSettledRun;
}

Task<> follow(std::shared_ptr<App> app) {
    auto settings = app->settings_tick.subscribe();
    backoff::Backoff backoff(kLeastPause, app->random);
    bool cut_short_before = false;

    for (;;) {
        settings.mark_seen();
        const bool cut_short = co_await ends_early(app, settings);

        // New roles or a refusal may just mean that the account has changed, so the next run asks
        // at once. But each run downloads every snapshot, and a service may send roles on every
        // connection, so further ones have to wait.
        const bool again = cut_short && cut_short_before;
        cut_short_before = cut_short;
        if (!again) {
            backoff.reset();
        } else if (co_await async::wait_unless(settings.changed(),
                                               app->clock.after(backoff.next(app->clock.now())))) {
            cut_short_before = false;
        }
    }
}

}  // namespace

Task<> task(std::shared_ptr<App> app) {
    // Nothing that the feed does is worth waiting for: a write under way still ends whole.
    co_await async::unless(app->stopping(), follow(app));
}

}  // namespace qvn::app::feed
