#pragma once

#include <functional>
#include <string>

#include "base/path.h"
#include "base/result.h"
#include "updater/settings.h"

namespace quillvane::updater {

/// What the updater needs of the system that it runs on.
struct Platform {
    /// Picks the package among those of an announcement, as in "windows-x86_64".
    std::string key;
    /// Starts an installer that outlives this process.
    std::function<qvn::Result<void>(const qvn::Path& installer, InstallMode)> start_installer;
    /// Whether an installer that started stays in its folder, for a later start to remove: it runs
    /// from there, so nothing can remove that folder before it ends.
    bool leaves_installers = false;

    static Platform native();
};

}  // namespace quillvane::updater
