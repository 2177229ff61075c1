#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/units.h"

namespace qvn {

/// A point on the monotonic clock: for ages, deadlines and pacing.
using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;
using Millis = std::chrono::milliseconds;

/// Whole milliseconds since 1970-01-01 UTC; 0 when the system's clock reads earlier.
std::int64_t now_ms();

/// As in "2026-01-31T09:05:00.000042Z".
std::string format_rfc3339(std::chrono::system_clock::time_point time);

}  // namespace qvn
