#include "app/feed/state.h"

#include <algorithm>

namespace qvn::app::feed {

void MarketLive::announce(std::uint64_t seq, std::span<const api::ChangeRef> files,
                          const std::optional<api::Checkpoint>& newest_checkpoint) {
    target = std::max(target, seq);
    for (const api::ChangeRef& file : files) changes[file.seq] = file.url;
    if (newest_checkpoint && (!checkpoint || checkpoint->seq < newest_checkpoint->seq)) {
        checkpoint = newest_checkpoint;
    }
}

}  // namespace qvn::app::feed
