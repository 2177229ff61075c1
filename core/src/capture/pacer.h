#pragma once

#include <cstdint>

#include "base/result.h"
#include "base/time.h"
#include "os/screen/thread.h"

namespace qvn::capture {

/// One second over `fps`, to the nearest nanosecond. 0 counts as 1.
Duration frame_interval(std::uint32_t fps);

/// Spaces ticks evenly, however long the work between them takes.
class Pacer {
public:
    /// The first tick is due at once. `clock` must outlive the pacer.
    static Result<Pacer> create(os::ThreadClock& clock, std::uint32_t fps);

    /// Blocks until the next tick is due, and returns the time. A late tick is made up for by the
    /// next one; a pacer that fell further behind starts over from now.
    Instant wait_next();

    /// The next tick then falls one new interval after the last.
    void set_rate(std::uint32_t fps);

private:
    Pacer(const os::ThreadClock& clock, os::Timer timer, Duration interval);

    const os::ThreadClock* clock_;
    os::Timer timer_;
    Duration interval_;
    Instant deadline_;
};

}  // namespace qvn::capture
