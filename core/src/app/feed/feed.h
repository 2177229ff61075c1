#pragma once

#include <memory>

#include "app/app.h"

namespace qvn::app::feed {

/// Follows the service's prices for the two markets of the configured ruleset, hourly or live, and
/// keeps the prices file up to date until the core stops. Every change of the settings or the
/// account starts afresh.
Task<> task(std::shared_ptr<App> app);

}  // namespace qvn::app::feed
