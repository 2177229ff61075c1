/*
 * Reads the system clock as milliseconds and writes a time point as UTC text.
 */
#include "base/time.h"

#include <algorithm>

#include <fmt/format.h>

namespace qvn {

using namespace std::chrono;

std::int64_t now_ms() {
    return std::max<std::int64_t>(0, system_clock::now().time_since_epoch() / 1ms);
}

std::string format_rfc3339(system_clock::time_point time) {
    // Rounding down rather than towards zero keeps the time of day from going negative before
    // 1970: one microsecond before the epoch gives 1969-12-31T23:59:59.999999Z.
    const sys_days midnight = floor<days>(time);
    const year_month_day date(midnight);
    const hh_mm_ss of_day(floor<microseconds>(time - midnight));
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", int{date.year()},
                       unsigned{date.month()}, unsigned{date.day()}, of_day.hours().count(),
                       of_day.minutes().count(), of_day.seconds().count(),
                       of_day.subseconds().count());
}

}  // namespace qvn
