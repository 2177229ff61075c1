#include "app/feed/state.h"

#include <algorithm>

namespace qvn::app::feed {
namespace {

/// Whether a catch-up to the target could use the file of change `seq`.
bool of_use(const MarketLive& live, std::uint64_t seq) {
    const bool near = seq <= live.target && live.target - seq < kMostChanges;
    return near && (!live.applied || seq > *live.applied);
}

void drop_what_is_of_no_use(MarketLive& live) {
    std::erase_if(live.changes, [&](const auto& change) { return !of_use(live, change.first); });
}

}  // namespace

void MarketLive::announce(std::uint64_t seq, std::span<const api::ChangeRef> files,
                          const std::optional<api::Checkpoint>& newest_checkpoint) {
    target = std::max(target, seq);
    for (const api::ChangeRef& file : files) {
        if (of_use(*this, file.seq)) changes[file.seq] = file.url;
    }
    drop_what_is_of_no_use(*this);
    if (newest_checkpoint && (!checkpoint || checkpoint->seq < newest_checkpoint->seq)) {
        checkpoint = newest_checkpoint;
    }
}

void MarketLive::caught_up(std::uint64_t seq) {
    applied = seq;
    drop_what_is_of_no_use(*this);
}

std::optional<std::string> FeedState::standing_error() const {
    if (refresh_error) return refresh_error;
    const auto lagging = std::ranges::find_if(
        markets, [](const Market& market) { return market.behind.has_value(); });
    if (lagging == markets.end()) return std::nullopt;
    return lagging->behind->error;
}

}  // namespace qvn::app::feed
