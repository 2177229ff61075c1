#pragma once

#include "async/task.h"
#include "base/result.h"

/// Bringing the program up around its core, and the way out.
namespace quillvane {

struct Desktop;

/// Starts the core, does what a first run needs, creates the tray and its tasks, and opens the
/// window unless this is a quiet start. A core that does not start is no failure here: the tray
/// says why. The error is that of a tray that could not be created.
///
/// Once, on the main thread, which it blocks, before any event is handled.
qvn::Result<void> setup(Desktop& desktop, bool started_by_autostart);

/// Stops the core and saves its queue, or waits for the stop under way.
qvn::Task<> stop_core(Desktop& desktop);

/// Starts a core in place of the one that was stopped. The tray and the window follow it.
qvn::Task<qvn::Result<void>> restart_core(Desktop& desktop);

/// Stops the core and ends the program with exit code 0.
qvn::Task<> quit(Desktop& desktop);

}  // namespace quillvane
