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

constexpr std::array<std::string_view, 3> kLiveFeatures{"app.live", "prices.live", "live"};

}  // namespace

Millis delay_until(std::int64_t deadline, std::int64_t now) {
    const auto left = std::clamp<__int128>(__int128{deadline} - now, 0, kLongestDelay.count());
    return Millis(static_cast<std::int64_t>(left));
}

std::int64_t next_hourly_check(std::int64_t now) {
    Millis wait = kCheckOffset - Millis(now) % kCheckPeriod;
    if (wait <= 0ms) wait += kCheckPeriod;
    if (wait > kCheckPeriod) wait -= kCheckPeriod;
    return std::min(now, std::numeric_limits<std::int64_t>::max() - wait.count()) + wait.count();
}

bool has_live_features(std::span<const std::string> features) {
    return std::ranges::all_of(kLiveFeatures, [&](std::string_view needed) {
        return std::ranges::find(features, needed) != features.end();
    });
}

}  // namespace qvn::prices
