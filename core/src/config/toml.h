#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace qvn {

/// Reads the settings, skipping unknown keys. The error is a report for the person who edited the
/// file: the line and column, the line itself with a caret under the fault, and the reason.
Result<Config> from_toml(std::string_view text);

/// Fails only for a game folder whose name is not Unicode.
Result<std::string> to_toml(const Config& config);

}  // namespace qvn
