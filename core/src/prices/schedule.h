#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/time.h"

/// When and how the feed asks for prices. Times are Unix ms.
namespace qvn::prices {

/// The time left until `deadline`: at least nothing and at most one day.
Millis delay_until(std::int64_t deadline, std::int64_t now = now_ms());

/// The first moment after `now` that is two minutes past an hour. A refresh that the schedule
/// started for the check `answered` may find the wall clock a little short of it, since the wait
/// was counted on the monotonic clock and the two drift apart: it answers that check all the same,
/// and the next one is an hour on.
std::int64_t next_hourly_check(std::int64_t now,
                               std::optional<std::int64_t> answered = std::nullopt);

/// How long the PC slept between two looks at the clocks, `monotonic` and `wall` apart: on some
/// systems the monotonic clock stands still in a sleep, while the wall clock is right again after
/// it. None when the wall clock gained no more than time sync sets it by. A wall clock set on by
/// hand looks the same.
std::optional<Millis> time_asleep(Duration monotonic, Millis wall);

/// Whether an account with these features may follow prices live.
bool has_live_features(std::span<const std::string> features);

}  // namespace qvn::prices
