/*
 * Counts give-ups in minutes that start with the first one, not on the clock, and logs the surplus
 * over five in one line afterwards.
 */
#include "strip/given_up.h"

#include "strip/reassembly.h"

namespace qvn::strip::stream {
namespace {

constexpr auto kCountingTime = 1min;
constexpr int kMostToldAMinute = 5;

}  // namespace

bool tell_given_up(GivenUpLines& lines, Instant now) {
    end_minute(lines, now);
    if (!lines.since) lines.since = now;
    if (lines.told < kMostToldAMinute) {
        ++lines.told;
        return true;
    }
    ++lines.untold;
    return false;
}

void end_minute(GivenUpLines& lines, Instant now) {
    if (!lines.since || now - *lines.since < kCountingTime) return;
    tell_untold(lines);
    // Clearing `since` lets the next give-up start a new minute, however late it comes.
    lines = {.what = lines.what};
}

void tell_untold(const GivenUpLines& lines) {
    if (lines.untold > 0) {
        kLog.info("gave up {} more {} in the last minute", lines.untold, lines.what);
    }
}

}  // namespace qvn::strip::stream
