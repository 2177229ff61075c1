/*
 * Tests the primitives that tasks wait on: watches, select, notify and bounded channels. Events
 * are either polled once with take() or awaited inside a runtime through block_on() or a spawned
 * task. The race tests are built so that a lost wake-up hangs them instead of showing up as a
 * wrong value. State that tasks refer to is declared before the runtime or awaited before it goes,
 * because tasks hold it by reference.
 */
#include <numeric>

#include "async/channel.h"
#include "async/notify.h"
#include "async/runtime.h"
#include "support/support.h"

namespace qvn::async {
namespace {

// An event that is ready whenever it is polled.
Event always() {
    return {[] { return true; }};
}

TEST(Watch, ChangesCoalesceAndOnlyNewOnesWake) {
    const Tick tick;
    bump_tick(tick);
    TickReceiver receiver = tick.subscribe();
    // A new receiver takes the present value as seen, so the bump before it subscribed doesn't
    // wake it.
    EXPECT_FALSE(receiver.changed().take());

    for (int i = 0; i < 3; ++i) bump_tick(tick);
    // Three bumps give a single wake-up, and the receiver then reads the latest value, 4, not the
    // ones between.
    EXPECT_TRUE(receiver.changed().take());
    EXPECT_EQ(receiver.get(), 4u);
    EXPECT_FALSE(tick.send_if_changed(4));
    EXPECT_FALSE(receiver.changed().take());
}

TEST(Watch, EachEndNoticesThatTheOtherIsGone) {
    Runtime runtime(2);
    auto flag = std::make_optional<WatchSender<bool>>();
    auto second_sender = flag;
    EXPECT_FALSE(flag->has_receivers());
    const auto receiver = flag->subscribe();
    EXPECT_TRUE(flag->has_receivers());
    const TaskHandle waiting = runtime.spawn(wait(receiver.raised()));

    flag.reset();
    // A copied sender keeps the watch open. Once the last copy goes, the wait for a raised flag
    // ends although the flag was never raised.
    EXPECT_FALSE(receiver.closed());
    second_sender.reset();
    runtime.block_on(wait(waiting.ended()));
    EXPECT_FALSE(receiver.get());
}

TEST(Select, StarvesNoSource) {
    Runtime runtime(1);
    std::array<int, 3> wins{};
    for (int i = 0; i < 300; ++i) {
        ++wins[runtime.block_on(select<int>(always(), always(), always()))];
    }
    // An even share would be 100 wins each. A select that tried its sources in a fixed order would
    // give 300, 0 and 0.
    EXPECT_THAT(wins, testing::Each(testing::Gt(30)));
}

// Each source fires again only after its last firing was seen, so one lost wake-up stalls it.
TEST(Select, LosesNoWakeUpInARace) {
    constexpr int kRounds = 2000;
    Notify notify;
    const Tick tick;
    std::array<std::atomic<int>, 2> seen{};
    Runtime runtime(4);

    // The coroutine reaches its captures through this closure, so the closure has to outlive the
    // task; waiting for the consumer's end below sees to that.
    const auto consume = [&](TickReceiver ticks) -> Task<> {
        while (seen[0] < kRounds || seen[1] < kRounds) {
            const int source = co_await select<int>(notify.notified(), ticks.changed());
            ++seen[source];
        }
    };
    const auto produce = [&](int source, auto fire) {
        for (int round = 0; round < kRounds; ++round) {
            fire();
            while (seen[source] == round) std::this_thread::yield();
        }
    };
    // Subscribing before the producers start matters: a bump made earlier would count as seen, and
    // the second producer would wait forever.
    const TaskHandle consumer = runtime.spawn(consume(tick.subscribe()));
    const std::jthread first([&] { produce(0, [&] { notify.notify_one(); }); });
    const std::jthread second([&] { produce(1, [&] { bump_tick(tick); }); });

    runtime.block_on(wait(consumer.ended()));
    EXPECT_EQ(seen[0], kRounds);
    EXPECT_EQ(seen[1], kRounds);
}

TEST(Notify, StoresOnePermit) {
    Notify notify;
    notify.notify_one();
    notify.notify_one();
    EXPECT_TRUE(notify.notified().take());
    EXPECT_FALSE(notify.notified().take());
}

// Counts just the sends that succeed, so a closed channel ends the loop without raising the count.
Task<> send_all(Channel<int>::Sender sender, int count, std::atomic<int>& delivered) {
    for (int i = 0; i < count; ++i) {
        if (co_await sender.send(i)) ++delivered;
    }
}

TEST(Channel, KeepsOrderThroughARacedReceiver) {
    std::atomic<int> delivered = 0;
    Runtime runtime(4);
    Channel<int> channel(2);
    runtime.spawn(send_all(channel.sender(), 500, delivered));

    std::vector<int> received;
    while (received.size() < 500) {
        // The other source is always ready, so the wait for the channel is often abandoned
        // halfway. That must neither lose nor reorder a value.
        if (runtime.block_on(select<int>(channel.ready(), always())) != 0) continue;
        // With a capacity of 2, at most 12 sends can have succeeded when 10 values were received.
        ASSERT_LE(delivered, static_cast<int>(received.size()) + 2);
        received.push_back(channel.receive().value());
    }
    std::vector<int> expected(500);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(received, expected);
}

TEST(Channel, ClosingReleasesAWaitingSender) {
    std::atomic<int> delivered = 0;
    Runtime runtime(2);
    auto channel = std::make_optional<Channel<int>>(2);
    const TaskHandle sending = runtime.spawn(send_all(channel->sender(), 5, delivered));
    // Two of the five sends fill the channel and the third waits. Closing makes it and the later
    // ones fail, so the count stays at 2.
    ASSERT_TRUE(test::eventually([&] { return delivered == 2; }));

    channel.reset();
    runtime.block_on(wait(sending.ended()));
    EXPECT_EQ(delivered, 2);
}

}  // namespace
}  // namespace qvn::async
