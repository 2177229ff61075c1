#pragma once

#include "base/result.h"

namespace quillvane {
struct Desktop;
}

/// The icon in the notification area, and keeping it current.
namespace quillvane::tray {

/// Shows the icon. Once, on the main thread.
qvn::Result<void> create(Desktop& desktop);

/// Brings the tray up to date, touching only what has changed. Any thread may ask: the work is
/// posted to the main thread, so refreshes need no lock and an older view never replaces a newer.
void refresh(Desktop& desktop);

/// Starts the task that refreshes the tray as the present core's state moves, until that core
/// stops. Without a core it starts nothing. For the main thread.
void spawn_refresher(Desktop& desktop);

}  // namespace quillvane::tray
