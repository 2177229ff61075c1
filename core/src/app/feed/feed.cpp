#include "app/feed/feed.h"

#include "app/backoff.h"
#include "app/feed/run.h"

namespace qvn::app::feed {
namespace {

constexpr Millis kLeastPause = 1s;

/// A refusal that ends a run of this length has nothing to do with the one before.
constexpr auto kSettledRun = 60s;

Task<> follow(std::shared_ptr<App> app) {
    auto settings = app->settings_tick.subscribe();
    backoff::Backoff backoff(kLeastPause, app->random);
    bool refused_before = false;

    for (;;) {
        settings.mark_seen();
        const Instant started = app->clock.now();
        const bool refused = co_await Run(app).follow(settings) == Run::End::refused;

        // The first refusal may just mean that the account has changed, so the next run asks at
        // once. But each run downloads every snapshot, so further ones have to wait.
        const bool again = refused && refused_before && app->clock.now() - started < kSettledRun;
        refused_before = refused;
        if (!again) {
            backoff.reset();
        } else if (co_await async::wait_unless(settings.changed(),
                                               app->clock.after(backoff.next(app->clock.now())))) {
            refused_before = false;
        }
    }
}

}  // namespace

Task<> task(std::shared_ptr<App> app) {
    // Nothing that the feed does is worth waiting for: a write under way still ends whole.
    co_await async::unless(app->stopping(), follow(app));
}

}  // namespace qvn::app::feed
