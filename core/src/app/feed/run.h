#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/feed/live.h"
#include "app/feed/prices_writer.h"
#include "app/feed/state.h"
#include "async/channel.h"

namespace qvn::app::feed {

/// Follows one service's two markets under one set of settings and one device token. It does one
/// thing at a time: live events wait while it refreshes or writes. Destroying it ends its live
/// connections.
class Run {
public:
    enum class End {
        restart,  ///< The settings or the account changed.
        /// The live websocket said that the account's roles changed, or would not have the token.
        by_service,
    };

    explicit Run(std::shared_ptr<App> app);
    ~Run();

    Task<End> follow(async::TickReceiver& settings);

    /// When the first refresh ended, or now if it has not. Only from there does the run listen:
    /// until then it has been downloading, and its live events have waited.
    Instant first_refreshed() const;

private:
    /// What the service says about itself and the account.
    struct Introduction {
        std::string env = "unknown";
        std::optional<std::string> cdn;
        std::optional<api::Me> me;
        bool complete = false;  ///< Both questions were answered, with the token or without.
    };

    /// When the next refresh, or the repeat of an incomplete introduction, is due.
    Instant due() const;

    Task<Introduction> introduce();
    void adopt(const Introduction& introduction);
    /// Shows a failed question as the feed's error too, until the first refresh has ended: against
    /// a service that does not answer, that refresh is several of the client's time-outs away.
    void show_as_feed_error(std::string error);

    Task<> refresh();
    Task<> refresh_market(Market& market, std::optional<std::int64_t> book_time);

    /// Brings a table up to the service's newest change, through the changes when they have been
    /// `announced`, else with the rows since its snapshot. A market that fails to catch up shows
    /// why, and is asked again by the back-off until it does.
    Task<> catch_up(Market& market, bool announced);
    Task<> catch_up_where_due();
    /// The earlier of `deadline` and the next try of a market left behind.
    Instant next_catch_up(Instant deadline) const;
    void show_standing_error();

    /// Brings forward what fell due while the PC slept.
    void notice_sleep();

    Task<std::optional<End>> handle(live::LiveEvent event);
    Task<> announce(const std::string& market_id, api::LiveFiles files);

    std::shared_ptr<App> app_;
    FeedState state_;
    PricesWriter writer_;
    async::Channel<live::LiveEvent> events_;
    async::WatchSender<bool> stop_live_;
    bool introduced_ = false;
    std::optional<Instant> first_refreshed_;
    // Both are counted on the monotonic clock: a wall clock set back a day must not put the
    // prices a day behind. Only the hour's alignment comes from the wall clock.
    Instant ask_again_;  ///< When to repeat an incomplete introduction.
    Instant next_refresh_;
    /// The hourly check that `next_refresh_` waits for, in Unix ms; none while it waits to repeat a
    /// refresh that failed.
    std::optional<std::int64_t> next_check_;
    /// Both clocks as the loop last woke, or as a refresh set its wait.
    struct Look {
        Instant at;
        std::int64_t wall_ms = 0;
    } last_look_;
};

}  // namespace qvn::app::feed
