#pragma once

#include <memory>

#include "app/app.h"

/// Keeps the game's side in order: chooses an install and keeps both addon folders in it current.
namespace qvn::app::installer {

/// Makes a pass at once, then every minute, on request and when the settings change, until the
/// core stops.
Task<> run(std::shared_ptr<App> app);

/// One pass, from scratch. It tells the feed which AddOns folder to write to, and writes there
/// itself only when the settings allow. Every problem becomes the status's note. Blocks.
AddonStatus install_job(App& app, bool game_running);

}  // namespace qvn::app::installer
