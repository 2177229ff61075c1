/*
 * Downloads the list of names that a service knows and swaps it into the shared catalogue. The
 * loop remembers its last successful fetch, by host and time, and decides from it both whether to
 * download now and how long to sleep. A failed download leaves the catalogue as it was.
 */
#include "app/upload/catalogue_task.h"

#include "base/log.h"

namespace qvn::app::catalogue {
namespace {

constexpr Logger kLog{"qvn::app::catalogue"};
constexpr auto kFreshFor = 1h;
constexpr Duration kRefreshPause = 6h;
constexpr Duration kRetryPause = 5min;

struct Fetch {
    std::string host;
    Instant at;
};

Task<bool> download(App& app, const api::ServiceBase& base) {
    auto file = co_await app.web_client.items(base);
    if (!file) {
        kLog.info("items from {}: {}", base.host, file.error());
        co_return false;
    }
    KnownNames known = load_items(*std::move(file));
    kLog.info("items: {} names known by {} (build {})", known.names.size(), base.host, known.build);
    app.catalogue.replace(base.host, std::move(known));
    co_return true;
}

}  // namespace

Task<> run(std::shared_ptr<App> app) {
    auto settings = app->settings_tick.subscribe();
    auto newer_client = app->catalogue_tick.subscribe();
    std::optional<Fetch> last;

    for (;;) {
        const api::ServiceBase base = app->server();
        if (!last || last->host != base.host || app->clock.now() - last->at >= kFreshFor) {
            const auto fetched = co_await async::unless(app->stopping(), download(*app, base));
            // `fetched` is empty after a stop and false after a failure; neither counts as a
            // fetch.
            if (fetched == true) last = Fetch{base.host, app->clock.now()};
        }

        enum class Wake { timer, settings, newer_client, stop };
        const bool known = last && last->host == app->server().host;
        const Wake wake = co_await async::select<Wake>(
            app->clock.after(known ? kRefreshPause : kRetryPause), settings.changed(),
            newer_client.changed(), app->stopping());
        if (wake == Wake::stop) co_return;
        // With the fetch forgotten the next round downloads, and a failure there is tried again
        // after 5 minutes instead of 6 hours.
        if (wake == Wake::timer) last.reset();
    }
}

}  // namespace qvn::app::catalogue
