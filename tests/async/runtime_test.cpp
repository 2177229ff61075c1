/*
 * Tests how the runtime runs, fails and destroys tasks, along with the manual clock and `unless`,
 * which gives up an operation when a stop event fires. answer_after() is the usual subject: it
 * waits for an event, returns 42, and reports through a flag when its frame is gone. Tests with
 * one worker show that neither a failed task nor a blocking job takes that worker away.
 */
#include "async/runtime.h"

#include "async/manual_clock.h"
#include "async/notify.h"
#include "base/scope_exit.h"
#include "support/support.h"

namespace qvn::async {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

Task<> broken() {
    panic("an invariant broke");
    // Never reached, but it makes this function a coroutine, so the panic strikes when the task
    // runs and not at the call.
    co_return;
}

Task<int> answer_after(Event event, bool& unwound) {
    // Fires on a normal return and also when the waiting coroutine is destroyed.
    const ScopeExit note([&] { unwound = true; });
    co_await wait(std::move(event));
    co_return 42;
}

TEST(Runtime, AFailureEndsItsOwnTaskAlone) {
    const test::LogCapture log;
    Runtime runtime(1);

    runtime.block_on(wait(runtime.spawn(broken()).ended()));
    EXPECT_THAT(log.text(), HasSubstr("ERROR quillvane: panic: panicked at "));
    EXPECT_THAT(log.text(), HasSubstr("runtime_test.cpp:"));

    // A job's panic comes back to its caller as an error, unlike that of a spawned task, which
    // ends up in the log.
    const auto failed = runtime.block_on(runtime.blocking([] { panic("so did a job"); }));
    EXPECT_THAT(test::error_of(failed), HasSubstr("so did a job"));
    EXPECT_EQ(runtime.block_on(runtime.blocking([] { return 7; })), 7);
}

TEST(Runtime, ABlockingJobLeavesTheWorkerFree) {
    std::atomic<bool> released = false;
    Runtime runtime(1);
    const auto hold = [&]() -> Task<> { co_await runtime.blocking([&] { released.wait(false); }); };
    const TaskHandle holding = runtime.spawn(hold());

    EXPECT_FALSE(runtime.block_on(wait_unless(holding.ended(), system_clock().after(1ms))));
    // Must be set before the notification: a waiter woken while the value is still false goes back
    // to waiting.
    released = true;
    released.notify_all();
    runtime.block_on(wait(holding.ended()));
}

TEST(Runtime, DestroysTasksThatStillWait) {
    bool unwound = false;
    ManualClock clock;
    const auto stuck = [&]() -> Task<> {
        co_await unless({}, answer_after(clock.after(1h), unwound));
    };
    {
        Runtime runtime(1);
        runtime.spawn(stuck());
        // The task has to be asleep on the clock before the runtime goes, or the test would not
        // cover a waiting one.
        ASSERT_TRUE(test::eventually([&] { return !clock.sleeps().empty(); }));
        runtime.block_on(wait(system_clock().after(0ms)));
    }
    EXPECT_TRUE(unwound);
    // The clock outlives the task, so reaching the deadline now must not touch the destroyed
    // frame.
    clock.advance(1h);
}

TEST(ManualClock, WakesASleeperAtItsDeadlineAndNotBefore) {
    ManualClock clock(5000);
    Runtime runtime(2);
    // The test itself calls after(), so the 6 hours are asked for before the clock moves, however
    // late the task first runs.
    const TaskHandle sleeper = runtime.spawn(wait(clock.after(6h)));

    clock.advance(6h - 1ms);
    EXPECT_THAT(clock.sleeps(), ElementsAre(1ms));
    EXPECT_FALSE(sleeper.ended().take());
    clock.advance(1ms);
    runtime.block_on(wait(sleeper.ended()));
    // 5000 + 21,600,000 = 21,605,000 ms.
    EXPECT_EQ(clock.now_ms(), 5000 + 6h / 1ms);
}

TEST(Unless, AStoppedOperationHasUnwoundAndAFinishedOneKeepsItsValue) {
    Runtime runtime(2);
    Clock& clock = system_clock();
    bool unwound = false;

    EXPECT_EQ(runtime.block_on(unless(clock.after(1ms), answer_after({}, unwound))), std::nullopt);
    // The flag is a local of the test, so the stopped operation must be gone by the time `unless`
    // returns.
    EXPECT_TRUE(unwound);
    // An empty stop event never fires, so the operation runs to its end.
    EXPECT_EQ(runtime.block_on(unless({}, answer_after(clock.after(1ms), unwound))), 42);
    EXPECT_THROW(runtime.block_on(unless({}, broken())), std::logic_error);
}

TEST(Unless, APermitIsEitherDeliveredOrStillThere) {
    Runtime runtime(4);
    for (int round = 0; round < 300; ++round) {
        Notify permit;
        const WatchSender<bool> stop;
        bool unwound = false;
        std::jthread other([&] {
            stop.send(true);
            permit.notify_one();
        });
        const auto answer = runtime.block_on(
            unless(stop.subscribe().raised(), answer_after(permit.notified(), unwound)));
        // Without the join the permit might not be stored yet: a stopped wait would then find
        // none, and the check would fail for no reason.
        other.join();
        // Exactly one side may have the permit. Two falses would mean that it was lost, two trues
        // that it was used twice.
        ASSERT_NE(answer.has_value(), permit.notified().take());
    }
}

}  // namespace
}  // namespace qvn::async
