#pragma once

#include <optional>

#include "async/watch.h"
#include "capture/snapshot.h"
#include "config/config.h"
#include "os/screen/screen.h"
#include "os/screen/thread.h"

namespace qvn::capture {

/// Makes window and monitor coordinates agree. Comes before the capture thread starts; a failure
/// is only logged.
void set_dpi_awareness();

/// The body of the capture thread: reads the machine's screen and publishes each changed snapshot,
/// at most ten a second. A screen that cannot be opened, or keeps failing as soon as it is read,
/// becomes the snapshot's `capture_error`, and is tried again every five seconds.
///
/// Returns within a second of `shutdown` being raised or the last receiver of `snapshots` going.
/// It shares nothing but these two channels, so its thread may be detached.
void run_capture_thread(std::optional<SearchRect> search_rect,
                        async::WatchSender<CaptureSnapshot> snapshots,
                        async::WatchReceiver<bool> shutdown);

/// The same over any screen and clock, at the caller's priority.
void run_capture(os::Screen& screen, os::ThreadClock& clock, std::optional<SearchRect> search_rect,
                 async::WatchSender<CaptureSnapshot> snapshots,
                 async::WatchReceiver<bool> shutdown);

}  // namespace qvn::capture
