#pragma once

#include <functional>
#include <thread>

#include "base/result.h"
#include "base/time.h"

/// What the thread that reads the screen needs of the scheduler.
namespace qvn::os {

/// Blocks the calling thread for a time, more precisely than a sleep, which Windows rounds up to
/// its scheduler's tick of 15.6 ms.
using Timer = std::move_only_function<void(Duration)>;

Result<Timer> create_timer();

/// Time for a thread that blocks instead of awaiting: the machine's own, unless a test overrides
/// it.
class ThreadClock {
public:
    virtual ~ThreadClock() = default;

    virtual Instant now() const { return Instant::clock::now(); }
    virtual void sleep(Duration time) { std::this_thread::sleep_for(time); }
    virtual Result<Timer> create_timer() { return os::create_timer(); }
};

/// Puts the calling thread one step below normal priority, so that the game comes first.
Result<void> lower_thread_priority();

}  // namespace qvn::os
