#pragma once

#include <atomic>

#include "async/event.h"

namespace qvn::async {

/// A wake-up with one stored permit: given while nobody waits, it ends the next wait at once.
class Notify {
public:
    void notify_one() {
        permit_ = true;
        waiters_.wake_all();
    }

    /// Happens by taking the permit. This object must outlive the wait.
    Event notified() {
        return {[this] { return permit_.exchange(false); }, &waiters_};
    }

private:
    std::atomic<bool> permit_ = false;
    WaitList waiters_;
};

}  // namespace qvn::async
