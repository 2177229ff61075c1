#include "app/feed/sync.h"

#include "app/feed/source.h"
#include "base/log.h"

namespace qvn::app::feed {
namespace {

constexpr Logger kLog{"qvn::app::feed"};

constexpr int kMostPasses = 3;

/// A market's trouble is said once. While it stays behind it is asked again every minute or so,
/// and its error stays on show in the status, so the retries speak only at debug.
template <class... Args>
void tell(const Market& market, fmt::format_string<Args...> message, Args&&... args) {
    if (market.behind) {
        kLog.debug(message, std::forward<Args>(args)...);
    } else {
        kLog.info(message, std::forward<Args>(args)...);
    }
}

/// The files of every change after `from` up to the target; none when there is a gap.
std::optional<std::vector<std::string>> changes_after(const MarketLive& live, std::uint64_t from) {
    std::vector<std::string> urls;
    const auto end = live.changes.upper_bound(live.target);
    for (auto change = live.changes.upper_bound(from); change != end; ++change) {
        urls.push_back(change->second);
    }
    if (urls.size() != live.target - from) return std::nullopt;
    return urls;
}

Task<> fetch_files(const api::ServiceClient& client, const FeedState& state, Market& market) {
    const auto answer = co_await client.files(state.base, *state.token, market.id);
    if (!answer) {
        tell(market, "feed: files of {}: {}", market.id, answer.error());
    } else if (const auto& files = answer->live) {
        market.live.announce(files->seq, files->changes, files->checkpoint);
    }
}

/// Merges all of the files or none of them.
Task<api::ApiResult<void>> apply_files(const api::ServiceClient& client, FeedState& state,
                                       Market& market, const std::vector<std::string>& urls) {
    std::vector<api::Change> changes;
    for (const std::string& url : urls) {
        api::Change change = CO_TRY(co_await source::load_change(client, state, market.id, url));
        changes.push_back(std::move(change));
    }
    for (const api::Change& change : changes) {
        if (prices::apply_rows(*market.table, change.rows, change.at)) state.dirty = true;
    }

    market.live.caught_up(changes.back().seq);
    co_return api::ApiResult<void>{};
}

Task<api::ApiResult<void>> catch_up_from_api(const api::ServiceClient& client, FeedState& state,
                                             Market& market) {
    const auto seq = CO_TRY(co_await fetch_table(client, state, market));
    market.live.caught_up(seq.value_or(market.live.target));
    co_return api::ApiResult<void>{};
}

}  // namespace

SyncPlan plan_sync(const MarketLive& live, bool files_fetched) {
    using enum SyncPlan::Kind;
    const auto& [applied, target, checkpoint, changes] = live;

    if (applied && target <= *applied) return {UpToDate};
    if (applied && target - *applied <= kMostChanges) {
        if (auto urls = changes_after(live, *applied)) return {Changes, *std::move(urls)};
    }
    if (checkpoint && checkpoint->seq <= target && target - checkpoint->seq <= kMostChanges &&
        (!applied || *applied < checkpoint->seq)) {
        if (auto urls = changes_after(live, checkpoint->seq)) {
            urls->insert(urls->begin(), checkpoint->url);
            return {FromCheckpoint, *std::move(urls)};
        }
    }
    return {files_fetched ? UseApi : FetchFiles};
}

Task<api::ApiResult<void>> sync_market(const api::ServiceClient& client, FeedState& state,
                                       Market& market) {
    using enum SyncPlan::Kind;
    bool files_fetched = false;
    for (int pass = 0; pass < kMostPasses; ++pass) {
        const SyncPlan plan = plan_sync(market.live, files_fetched);
        switch (plan.kind) {
        case UpToDate: co_return api::ApiResult<void>{};
        case FetchFiles:
            files_fetched = true;
            co_await fetch_files(client, state, market);
            break;
        case Changes:
        case FromCheckpoint: {
            const auto applied = co_await apply_files(client, state, market, plan.urls);
            if (applied) break;
            tell(market, "feed: {}: {}; asking the API", market.id, applied.error());
            [[fallthrough]];
        }
        case UseApi: co_return co_await catch_up_from_api(client, state, market);
        }
    }
    co_return api::ApiResult<void>{};
}

Task<api::ApiResult<std::optional<std::uint64_t>>> fetch_table(const api::ServiceClient& client,
                                                               FeedState& state, Market& market) {
    const auto answer = source::about(
        market.id, co_await client.table(state.base, *state.token, market.id, market.since));
    if (!answer) {
        kLog.debug("feed: GET /api/v1/ah/{}?since: {}", market.id, answer.error());
        co_return std::unexpected(answer.error());
    }
    if (prices::apply_rows(*market.table, answer->rows, answer->at)) state.dirty = true;
    market.since = answer->now;
    co_return answer->seq;
}

}  // namespace qvn::app::feed
