/*
 * Keeps time in a counter that `advance` adds to, and wakes the waiters after each change so that
 * they compare their deadlines again.
 */
#include "async/manual_clock.h"

#include <algorithm>

namespace qvn::async {

Instant ManualClock::now() const {
    // Far from the clock's zero, like a real one, so that callers can look back from it.
    constexpr Instant kStart{1000h};
    return kStart + elapsed_.load();
}

std::int64_t ManualClock::now_ms() const {
    // Started at 10,000, advanced by 2s and shifted by -500, this gives 11,500.
    return start_ms_ + wall_shift_ms_.load() + elapsed_.load() / 1ms;
}

Event ManualClock::at(Instant deadline) {
    const auto awaited = std::make_shared<const Instant>(deadline);
    const auto deadlines = deadlines_.lock();
    std::erase_if(*deadlines, [](const auto& other) { return other.expired(); });
    deadlines->push_back(awaited);
    // The event now holds the one strong reference, so its entry expires with it and drops out of
    // `sleeps`. No `deadline` is set, since real time must not end the wait.
    return {[this, awaited] { return now() >= *awaited; }, &waiters_};
}

void ManualClock::advance(Duration step) {
    elapsed_ = elapsed_.load() + step;
    waiters_.wake_all();
}

void ManualClock::shift_wall(Millis step) {
    wall_shift_ms_ += step.count();
    waiters_.wake_all();
}

std::vector<Duration> ManualClock::sleeps() const {
    std::vector<Duration> left;
    for (const auto& entry : deadlines_.copy()) {
        const auto deadline = entry.lock();
        if (deadline && *deadline > now()) left.push_back(*deadline - now());
    }
    std::ranges::sort(left);
    return left;
}

}  // namespace qvn::async
