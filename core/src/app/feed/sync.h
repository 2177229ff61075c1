#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "app/feed/state.h"

/// Catching a table up in live mode. Both calls need the state's token and the market's table.
namespace qvn::app::feed {

struct SyncPlan {
    enum class Kind { UpToDate, Changes, FromCheckpoint, FetchFiles, UseApi };

    Kind kind;
    std::vector<std::string> urls;  ///< The files to merge, in order; a checkpoint comes first.

    bool operator==(const SyncPlan&) const = default;
};

/// The cheapest way to the target. The file list is worth asking for only once.
SyncPlan plan_sync(const MarketLive& live, bool files_fetched);

/// Brings the table up to the newest announced change: from change files when they are all to be
/// had, else from the API. Fails when the API could not be asked either; what was merged before
/// stays, and the market is no further than it was.
Task<api::ApiResult<void>> sync_market(const api::ServiceClient& client, FeedState& state,
                                       Market& market);

/// Merges the rows that changed since the last time, and gives the number of the newest change
/// that they include, if the service says. A failure is logged and changes nothing.
Task<api::ApiResult<std::optional<std::uint64_t>>> fetch_table(const api::ServiceClient& client,
                                                               FeedState& state, Market& market);

}  // namespace qvn::app::feed
