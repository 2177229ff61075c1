#pragma once

#include <cstdint>

#include "async/event.h"
#include "base/time.h"

namespace qvn::async {

/// Time as the workers see it. It is handed in, so a six-hour schedule is tested in a millisecond.
class Clock {
public:
    virtual ~Clock() = default;

    virtual Instant now() const = 0;

    /// Milliseconds since 1970.
    virtual std::int64_t now_ms() const = 0;

    /// Happens once `now` has reached `deadline`.
    virtual Event at(Instant deadline) = 0;

    Event after(Duration delay) { return at(now() + delay); }
};

/// The machine's own clocks.
Clock& system_clock();

}  // namespace qvn::async
