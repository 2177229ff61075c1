#pragma once

#include <nlohmann/json_fwd.hpp>

#include "app/app.h"

namespace qvn::app::server {

/// All that the page shows, from memory alone. Its sources are copied one after another, so a
/// change that lands meanwhile may show in one part and not yet in the next.
nlohmann::json status_document(const App& app);

}  // namespace qvn::app::server
