#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/time.h"

/// When and how the feed asks for prices. Times are Unix ms.
namespace qvn::prices {

/// The time left until `deadline`: at least nothing and at most one day.
Millis delay_until(std::int64_t deadline, std::int64_t now = now_ms());

/// The first moment after `now` that is two minutes past an hour.
std::int64_t next_hourly_check(std::int64_t now);

/// Whether an account with these features may follow prices live.
bool has_live_features(std::span<const std::string> features);

}  // namespace qvn::prices
