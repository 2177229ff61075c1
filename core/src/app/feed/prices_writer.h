#pragma once

#include "app/app.h"
#include "app/feed/state.h"

namespace qvn::app::feed {

/// Writes one run's tables to the prices file: at once the first time, and then at most once a
/// minute, so that the changes in between share a write. How it went shows in the feed's status.
class PricesWriter {
public:
    explicit PricesWriter(App& app) : app_(app), addons_dir_(app.addons_dir.subscribe()) {}

    /// Happens when the next attempt may be made.
    async::Event due() { return app_.clock.at(next_attempt_); }

    /// Happens when the game is found, if that is what the last attempt lacked.
    async::Event install_found() { return async::only_if(no_install_, addons_dir_.changed()); }

    void make_due() { next_attempt_ = app_.clock.now(); }

    /// Does nothing unless the tables have changed and an attempt is due.
    Task<> write_if_due(FeedState& state);

private:
    /// Gives the pause before the next attempt.
    Task<Duration> write(FeedState& state);

    App& app_;
    async::WatchReceiver<std::optional<Path>> addons_dir_;
    bool no_install_ = false;
    Instant next_attempt_ = app_.clock.now();
};

}  // namespace qvn::app::feed
