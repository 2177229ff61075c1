#include "capture/pacer.h"

#include "capture/fakes.h"

namespace qvn::capture {
namespace {

TEST(Pacer, RoundsIntervalsToTheNanosecond) {
    EXPECT_EQ(frame_interval(0), 1s);
    EXPECT_EQ(frame_interval(3), 333'333'333ns);
    EXPECT_EQ(frame_interval(6), 166'666'667ns);
}

TEST(Pacer, MakesUpForOneLateTickButNotForMany) {
    test::ScriptedClock clock;
    auto pacer = test::must(Pacer::create(clock, 25));
    const auto tick_after = [&](Duration work) {
        clock.sleep(work);
        return pacer.wait_next().time_since_epoch();
    };

    EXPECT_EQ(tick_after(0ms), 0ms);
    EXPECT_EQ(tick_after(15ms), 40ms);

    EXPECT_EQ(tick_after(100ms), 140ms);  // due at 80
    EXPECT_EQ(tick_after(0ms), 140ms);
    EXPECT_EQ(tick_after(0ms), 160ms);

    EXPECT_EQ(tick_after(165ms), 325ms);  // due at 200
    EXPECT_EQ(tick_after(0ms), 365ms);

    pacer.set_rate(4);
    EXPECT_EQ(tick_after(30ms), 615ms);
}

// The system's timer, since a wait that ended early would leave the capture thread spinning. Only
// the least time is checked: a loaded machine may always wake it late.
TEST(Timer, WaitsAtLeastTheTimeGiven) {
    auto timer = test::must(os::create_timer());
    for (const Duration time : {1ms, 15ms, 40ms}) {
        const Instant start = Instant::clock::now();
        timer(time);
        EXPECT_GE(Instant::clock::now() - start, time);
    }
}

}  // namespace
}  // namespace qvn::capture
