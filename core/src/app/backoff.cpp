/*
 * Draws random retry waits under a ceiling that doubles with each counted failure.
 */
#include "app/backoff.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qvn::app::backoff {
namespace {

constexpr Millis kLongestDelay = 60s;
constexpr auto kHealthyConnection = 60s;

}  // namespace

Millis delay(std::uint32_t attempt) {
    // Attempt 3 gives 8 s; attempt 6 would give 64 s and is cut to 60. Capping the exponent there
    // also keeps the shift from overflowing.
    constexpr std::uint32_t kDoublingsPastLongest = 6;
    return std::min<Millis>(1s * (1 << std::min(attempt, kDoublingsPastLongest)), kLongestDelay);
}

Millis Backoff::next(Instant now) {
    // Taken out, so that one long connection resets the count once, not at every later failure.
    const auto since = std::exchange(since_, std::nullopt);
    if (since && now - *since >= kHealthyConnection) attempt_ = 0;

    const Millis drawn(random_(delay(attempt_).count()));
    if (attempt_ < std::numeric_limits<std::uint32_t>::max()) ++attempt_;
    return std::max(drawn, floor_);
}

void Backoff::reset() {
    attempt_ = 0;
    since_.reset();
}

}  // namespace qvn::app::backoff
