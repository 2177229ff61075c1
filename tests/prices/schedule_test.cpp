/*
 * Checks the time arithmetic behind price refreshes: when the next check falls, how long the
 * machine slept and how long to wait, along with the features that live mode needs. Extreme times
 * must end at a limit rather than overflow.
 */
#include "prices/schedule.h"

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "support/support.h"

namespace qvn::prices {
namespace {

constexpr auto kEarliest = std::numeric_limits<std::int64_t>::min();
constexpr auto kLatest = std::numeric_limits<std::int64_t>::max();

TEST(Schedule, ChecksTwoMinutesPastEachHour) {
    // A check's own instant already gives the next hour's, and times before 0 round down as well:
    // -59min is followed by -58min, two minutes past the hour that began at -60min.
    const std::pair<Millis, Millis> cases[] = {
        {10h, 10h + 2min},
        {10h + 2min - 1ms, 10h + 2min},
        {10h + 2min, 11h + 2min},
        {11h - 1ms, 11h + 2min},
        {-1ms, 2min},
        {-59min, -58min},
        {-58min, 2min},
    };
    for (const auto& [now, next] : cases) {
        EXPECT_EQ(next_hourly_check(now.count()), next.count()) << now.count();
    }
    EXPECT_EQ(next_hourly_check(kLatest - 1), kLatest);
}

TEST(Schedule, ARefreshForACheckIsFollowedByTheNextHoursWhereverTheWallClockStands) {
    const Millis check = 11h + 2min;
    // Up to half an hour early, the clock is taken to have reached the check: 10:32 gives 12:02,
    // but a millisecond earlier gives 11:02.
    const std::pair<Millis, Millis> cases[] = {
        {check - 200ms, 12h + 2min},
        {check, 12h + 2min},
        {check + 200ms, 12h + 2min},
        {check - 30min, 12h + 2min},
        {check + 8h + 30min, 20h + 2min},
        // Set back by more than half an hour, it is followed as it reads.
        {check - 30min - 1ms, 11h + 2min},
    };
    for (const auto& [now, next] : cases) {
        EXPECT_EQ(next_hourly_check(now.count(), check.count()), next.count()) << now.count();
    }
    EXPECT_EQ(next_hourly_check(kLatest, kEarliest), kLatest);
    EXPECT_EQ(next_hourly_check(kEarliest, kLatest), next_hourly_check(kEarliest));
}

TEST(Schedule, ASleepIsTheWallClocksLeadOfMinutes) {
    // The lead is wall minus monotonic: 3min - 1min is 2min and counts, a millisecond less does
    // not. A clock set back gives none, and 30 days are capped at 24h.
    const std::tuple<Duration, Millis, std::optional<Millis>> cases[] = {
        {1min, 1min + 5s, std::nullopt},
        {1min, 1min - 1h, std::nullopt},
        {1min, 3min - 1ms, std::nullopt},
        {1min, 3min, 2min},
        {0s, 8h, 8h},
        {0s, 30 * 24h, 24h},
    };
    for (const auto& [monotonic, wall, asleep] : cases) {
        EXPECT_EQ(time_asleep(monotonic, wall), asleep) << wall.count();
    }
}

TEST(Schedule, SleepsBetweenNothingAndADay) {
    EXPECT_EQ(delay_until(1500, 1000), 500ms);
    EXPECT_EQ(delay_until(kEarliest, 1000), 0ms);
    // The plain difference would overflow here.
    EXPECT_EQ(delay_until(kLatest, -1000), 24h);
}

TEST(Schedule, LiveModeNeedsAllThreeFeatures) {
    using Features = std::vector<std::string>;
    EXPECT_TRUE(has_live_features(Features{"live", "other", "prices.live", "app.live"}));
    // A repeated name does not stand in for prices.live, and the next case shows that capitals
    // matter.
    EXPECT_FALSE(has_live_features(Features{"app.live", "live", "live"}));
    EXPECT_FALSE(has_live_features(Features{"app.live", "prices.live", "Live"}));
}

}  // namespace
}  // namespace qvn::prices
