/*
 * Keeps a running deadline that each tick moves on by one interval, so time spent working shortens
 * the next wait.
 */
#include "capture/pacer.h"

#include <algorithm>
#include <utility>

namespace qvn::capture {

Duration frame_interval(std::uint32_t fps) {
    const std::int64_t frames = std::max(fps, 1U);
    // Adding half the divisor rounds to nearest: 7 gives 142857143 ns.
    return (1s + std::chrono::nanoseconds(frames / 2)) / frames;
}

Result<Pacer> Pacer::create(os::ThreadClock& clock, std::uint32_t fps) {
    return Pacer(clock, TRY(clock.create_timer()), frame_interval(fps));
}

Pacer::Pacer(const os::ThreadClock& clock, os::Timer timer, Duration interval)
    : clock_(&clock), timer_(std::move(timer)), interval_(interval), deadline_(clock.now()) {}

Instant Pacer::wait_next() {
    if (const Duration remaining = deadline_ - clock_->now(); remaining > 0s) timer_(remaining);

    const Instant now = clock_->now();
    deadline_ += interval_;
    // At 40 ms, a tick due at 0 that comes at 70 leaves the deadline at 40; at 100 it becomes 140.
    if (deadline_ + interval_ < now) deadline_ = now + interval_;
    return now;
}

void Pacer::set_rate(std::uint32_t fps) {
    const Duration interval = frame_interval(fps);
    deadline_ += interval - std::exchange(interval_, interval);
}

}  // namespace qvn::capture
