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

    void advance(Duration step);

    /// The time left to each deadline that a task still waits for, soonest first. A test waits for
    /// a worker's sleep to show here before it advances.
    std::vector<Duration> sleeps() const;

private:
    const std::int64_t start_ms_;
    std::atomic<Duration> elapsed_{};
    Guarded<std::vector<std::weak_ptr<const Instant>>> deadlines_;
    WaitList waiters_;
};

}  // namespace qvn::async
