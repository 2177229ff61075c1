#pragma once

#include <memory>

#include "app/app.h"

namespace qvn::app::uploader {

/// Empties the upload queue towards the service in use whenever the device is paired with it,
/// until the core stops. What is queued is sent whatever the `upload` setting says.
Task<> run(std::shared_ptr<App> app);

}  // namespace qvn::app::uploader
