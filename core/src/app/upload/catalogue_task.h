#pragma once

#include <memory>

#include "app/app.h"

namespace qvn::app::catalogue {

/// Keeps the catalogue of the service in use fresh until the core stops: downloads its list of
/// names at the start, every six hours, and when woken by a tick, then at most once an hour.
Task<> run(std::shared_ptr<App> app);

}  // namespace qvn::app::catalogue
