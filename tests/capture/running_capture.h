#pragma once

#include <optional>
#include <thread>

#include "capture/thread.h"
#include "support/support.h"

namespace qvn::test {

/// The real capture thread on the machine's own screen, for as long as this object lives.
class RunningCapture {
public:
    RunningCapture() = default;
    ~RunningCapture() { shutdown_.send(true); }

    capture::CaptureSnapshot latest() const { return snapshots_.get(); }

private:
    async::WatchSender<bool> shutdown_;
    async::WatchSender<capture::CaptureSnapshot> sender_;
    async::WatchReceiver<capture::CaptureSnapshot> snapshots_ = sender_.subscribe();
    std::jthread thread_{capture::run_capture_thread, std::nullopt, sender_, shutdown_.subscribe()};
};

}  // namespace qvn::test
