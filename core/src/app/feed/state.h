#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/records/prices.h"
#include "api/service_base.h"
#include "app/backoff.h"
#include "base/time.h"
#include "prices/market.h"

namespace qvn::app::feed {

/// The most change files that one catch-up fetches, after the last change applied or after a
/// checkpoint. It holds them all until the last has come, and further behind, the API's rows are
/// the shorter way.
inline constexpr std::uint64_t kMostChanges = 50;

/// How far a market's numbered changes have been announced, and how far they have been followed.
struct MarketLive {
    /// The table holds every change up to this one; none when that is not known.
    std::optional<std::uint64_t> applied;
    std::uint64_t target = 0;  ///< The highest number announced.
    std::optional<api::Checkpoint> checkpoint;
    /// The addresses of the change files that a catch-up to the target could use: no more than
    /// `kMostChanges`, and none at or below `applied`.
    std::map<std::uint64_t, std::string> changes;

    /// Takes in what a live message or the file list says. Nothing ever moves backwards.
    void announce(std::uint64_t seq, std::span<const api::ChangeRef> files,
                  const std::optional<api::Checkpoint>& newest_checkpoint = std::nullopt);

    /// The table now holds every change up to `seq`.
    void caught_up(std::uint64_t seq);
};

/// Why a table could not be caught up with the service, and when to try again.
struct Behind {
    backoff::Backoff pauses;  ///< Spaces the tries while the table stays behind.
    std::string error;
    Instant retry;
    /// It was following announced changes, rather than the rows since its snapshot.
    bool announced = false;
};

struct Market {
    std::string id;
    std::optional<prices::PricesMarket> table;  ///< None until a snapshot has been loaded.
    std::int64_t since = 0;                     ///< From when to ask the API for rows, in Unix ms.
    MarketLive live;
    std::optional<Behind> behind;  ///< None while the table keeps up.
};

/// All that one run of the feed knows. It belongs to the feed's task alone.
struct FeedState {
    api::ServiceBase base;
    std::optional<std::string> token;
    std::vector<Market> markets;  ///< The Alliance's, then the Horde's.
    std::string env;
    std::optional<std::string> cdn;  ///< Ends in "/".
    bool live_mode = false;
    bool dirty = false;  ///< The tables have changed since the prices file was written.
    /// Why the last refresh left a market out. It is shown until a refresh succeeds.
    std::optional<std::string> refresh_error;

    /// The error that stays shown whatever else goes right: why the last refresh left a market
    /// out, else why a market has fallen behind.
    std::optional<std::string> standing_error() const;
};

}  // namespace qvn::app::feed
