#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "async/clock.h"
#include "async/runtime.h"
#include "core_slot.h"
#include "manifest/manifest.h"
#include "shell/shell.h"
#include "tray/view.h"
#include "updater/updater.h"
#include "updates.h"

namespace quillvane {

/// The running program: what it works with, and all that it remembers. There is one, and it lives
/// until the process ends, so tasks and callbacks simply refer to it.
struct Desktop {
    const manifest::AppManifest& manifest;
    shell::Shell& shell;
    updater::Updater& updater;
    qvn::async::Runtime& runtime;
    qvn::async::Clock& clock;
    const std::function<bool()> game_running;
    const qvn::Path dir;  ///< The configuration folder.

    CoreSlot core;
    updates::UpdateState updates;

    // The rest belongs to the main thread.

    /// Of the core that was started last, even once it has stopped; null when that start failed.
    std::shared_ptr<qvn::app::App> app;
    std::optional<std::string> start_error;
    /// Of the local page: the one that the core bound, or else the configured one.
    std::uint16_t port = 0;
    tray::Shown shown;
};

}  // namespace quillvane
