#pragma once

#include <cstdint>
#include <optional>

#include "base/random.h"
#include "base/time.h"

namespace qvn::app::backoff {

/// The longest wait after `attempt` earlier failures: 1 s, doubling up to a minute.
Millis delay(std::uint32_t attempt);

/// Spaces the retries of one loop. Each wait is drawn from the whole range up to `delay`, so that
/// installations that failed together do not come back together.
class Backoff {
public:
    /// No wait is shorter than `floor`.
    Backoff(Millis floor, Random random) : floor_(floor), random_(std::move(random)) {}

    /// Counts a failure and gives the wait before the next try.
    Millis next(Instant now);

    /// A connection that then holds for a minute makes its failure the first again.
    void connected(Instant now) { since_ = now; }

    void reset();

private:
    Millis floor_;
    Random random_;
    std::uint32_t attempt_ = 0;
    std::optional<Instant> since_;
};

}  // namespace qvn::app::backoff
