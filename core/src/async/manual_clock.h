#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "async/clock.h"
#include "base/guarded.h"

namespace qvn::async {

/// A clock that moves only when a test moves it. It must outlive the tasks that wait on it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start_ms = qvn::now_ms()) : start_ms_(start_ms) {}

    Instant now() const override;
    std::int64_t now_ms() const override;
    Event at(Instant deadline) override;

    /// Moves both clocks on, and wakes what is due.
    void advance(Duration step);

    /// Sets the wall clock alone on or back, as a player corrects a wrong clock: what waits on the
    /// monotonic clock must not notice.
    void shift_wall(Millis step);

    /// The time left to each deadline that a task still waits for, soonest first. A test waits for
    /// a worker's sleep to show here before it advances.
    std::vector<Duration> sleeps() const;

private:
    const std::int64_t start_ms_;
    std::atomic<Duration> elapsed_{};
    std::atomic<std::int64_t> wall_shift_ms_{};
    Guarded<std::vector<std::weak_ptr<const Instant>>> deadlines_;
    WaitList waiters_;
};

}  // namespace qvn::async
