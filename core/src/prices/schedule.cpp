#include "prices/schedule.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace qvn::prices {
namespace {

constexpr Millis kLongestDelay = 24h;
constexpr Millis kCheckPeriod = 1h;
constexpr Millis kCheckOffset = 2min;
/// A wall clock that reads nearer to a check than to the one before answers it.
constexpr Millis kDriftAllowance = kCheckPeriod / 2;
/// Time sync sets a clock by seconds.
constexpr Millis kLeastSleep = 2min;

constexpr std::array<std::string_view, 3> kLiveFeatures{"app.live", "prices.live", "live"};

}  // namespace

Millis delay_until(std::int64_t deadline, std::int64_t now) {
    const auto left = std::clamp<__int128>(__int128{deadline} - now, 0, kLongestDelay.count());
    return Millis(static_cast<std::int64_t>(left));
}

std::int64_t next_hourly_check(std::int64_t now, std::optional<std::int64_t> answered) {
    // A wall clock set back further than that is followed as it reads.
    if (answered && __int128{*answered} - now <= kDriftAllowance.count()) {
        now = std::max(now, *answered);
    }
    Millis wait = kCheckOffset - Millis(now) % kCheckPeriod;
    if (wait <= 0ms) wait += kCheckPeriod;
    if (wait > kCheckPeriod) wait -= kCheckPeriod;
    return std::min(now, std::numeric_limits<std::int64_t>::max() - wait.count()) + wait.count();
}

std::optional<Millis> time_asleep(Duration monotonic, Millis wall) {
    const Millis gained = wall - std::chrono::floor<Millis>(monotonic);
    if (gained < kLeastSleep) return std::nullopt;
    // No wait is longer, so a longer sleep has nothing more to bring forward.
    return std::min(gained, kLongestDelay);
}

bool has_live_features(std::span<const std::string> features) {
    return std::ranges::all_of(kLiveFeatures, [&](std::string_view needed) {
        return std::ranges::find(features, needed) != features.end();
    });
}

}  // namespace qvn::prices
